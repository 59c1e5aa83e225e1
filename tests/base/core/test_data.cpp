// TData: object lists that own their objects, record lists of raw bytes, the capacity rule
// and the shared iteration position.
#include "base/core/uData.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Counts live instances, so a test sees which objects a list freed.
class TCounted : public TObject {
 public:
  explicit TCounted(int32_t Value) : FValue(Value) { ++Alive; }
  ~TCounted() override { --Alive; }
  QString ToString() const override { return QStringLiteral("#") + QString::number(FValue); }
  int32_t Value() const { return FValue; }
  static inline int Alive = 0;

 private:
  int32_t FValue;
};

int32_t ValueAt(const TData& List, int32_t Index) { return static_cast<TCounted*>(List.GetObject(Index))->Value(); }

int32_t IntAt(const TData& List, int32_t Index) {
  int32_t V;
  std::memcpy(&V, List.Get(Index), sizeof V);
  return V;
}

class Data : public ::testing::Test {
 protected:
  void SetUp() override { TCounted::Alive = 0; }
};

TEST_F(Data, NewListIsAnEmptyObjectListThatFreesItsObjects) {
  TData List;
  EXPECT_TRUE(List.IsObjectList());
  EXPECT_EQ(List.ItemSize(), sizeof(TObject*));  // one reference per item
  EXPECT_TRUE(List.IsEmpty());
  List.Add(new TCounted(1));
  List.Add(new TCounted(2));
  EXPECT_EQ(TCounted::Alive, 2);
  List.Clear();
  EXPECT_EQ(TCounted::Alive, 0);
  EXPECT_EQ(List.Count(), 0);

  {
    TData Owner;
    Owner.Add(new TCounted(3));
  }
  EXPECT_EQ(TCounted::Alive, 0);  // destruction clears as well
}

TEST_F(Data, SetItemSizeMakesARecordList) {
  TData List;
  List.SetItemSize(4);
  EXPECT_FALSE(List.IsObjectList());
  EXPECT_EQ(List.ItemSize(), 4u);
  const int32_t Value = -7;
  std::memcpy(List.Add(), &Value, 4);
  EXPECT_EQ(List.ToString(), QStringLiteral("ItemSize: 4, ItemCount: 1, Items: -7"));
}

TEST_F(Data, SameItemSizeStillMakesARecordListThatFreesNothing) {
  TCounted Kept(9);
  TData List;
  List.SetItemSize(sizeof(TObject*));
  EXPECT_FALSE(List.IsObjectList());
  List.Add(static_cast<TObject*>(&Kept));
  List.Clear();
  EXPECT_EQ(TCounted::Alive, 1);
}

TEST_F(Data, SlotsArePowersOfTwo) {
  const struct {
    uint32_t Size, Sh, MemSize;
  } Cases[] = {{4, 2, 4}, {12, 4, 16}, {20, 5, 32}, {28, 5, 32}, {32, 5, 32}, {33, 6, 64}, {1, 0, 1}};
  for (const auto& Case : Cases) {
    TData List;
    List.SetItemSize(Case.Size);
    EXPECT_EQ(List.ItemSh(), Case.Sh) << Case.Size;
    EXPECT_EQ(List.ItemMemSize(), Case.MemSize) << Case.Size;
    List.SetCount(3);
    EXPECT_EQ(static_cast<uint8_t*>(List.Get(2)) - static_cast<uint8_t*>(List.Get(0)), ptrdiff_t(2 * Case.MemSize));
  }
}

TEST_F(Data, VariableSizeListTakesNoItems) {
  TData List;
  List.SetItemSize(0);
  EXPECT_EQ(List.Add(), nullptr);
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(List.ToString(), QStringLiteral("VariableSize, ItemCount: 0"));
}

TEST_F(Data, CapacityGrowsToPowersOfTwoAndIsReleasedAtZero) {
  TData List;
  List.SetItemSize(4);
  EXPECT_EQ(List.Capacity(), 0);
  List.SetCount(1);
  EXPECT_EQ(List.Capacity(), 8);
  ASSERT_NE(List.Get(0), nullptr);
  EXPECT_EQ(IntAt(List, 0), 0);  // new slots are zeroed
  // Slot 7 exists without a reallocation: the address of item 0 stays.
  void* First = List.Get(0);
  List.SetCount(8);
  EXPECT_EQ(List.Get(0), First);
  List.SetCount(9);
  EXPECT_EQ(List.Capacity(), 16);
  EXPECT_EQ(List.Count(), 9);
  EXPECT_EQ(IntAt(List, 8), 0);
  List.SetCount(2);
  EXPECT_EQ(List.Capacity(), 16);  // never shrinks except to nothing
  List.SetCount(0);
  EXPECT_EQ(List.Capacity(), 0);
  EXPECT_EQ(List.Get(0), nullptr);
  EXPECT_EQ(List.Count(), 0);
}

TEST_F(Data, InsertMovesItemsUpAndExtendsBeyondTheEnd) {
  TData List;
  List.SetItemSize(4);
  EXPECT_NE(List.Insert(5), nullptr);
  EXPECT_EQ(List.Count(), 6);
  for (int32_t I = 0; I < 6; ++I) List.Replace(I, &I);
  const int32_t Inserted = 42;
  std::memcpy(List.Insert(2), &Inserted, 4);
  EXPECT_EQ(List.ToString(), QStringLiteral("ItemSize: 4, ItemCount: 7, Items: 0,1,42,2,3,4,5"));
  List.Delete(0);
  List.DeleteLast();
  List.Delete(99);
  List.Swap(0, 1);
  EXPECT_EQ(List.ToString(), QStringLiteral("ItemSize: 4, ItemCount: 5, Items: 42,1,2,3,4"));
  EXPECT_EQ(List.Insert(-1), nullptr);
}

TEST_F(Data, DeleteOnAnEmptyListDoesNothing) {
  TData List;
  List.DeleteLast();
  List.DeleteFirst();
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(List.GetLast(), nullptr);
  EXPECT_EQ(List.First(), nullptr);
  EXPECT_EQ(List.GetAndDeleteFirst(), nullptr);
}

TEST_F(Data, DeleteDoesNotFreeTheObject) {
  TData List;
  auto* Object = new TCounted(1);
  List.Add(Object);
  List.Delete(0);
  EXPECT_EQ(TCounted::Alive, 1);
  delete Object;
}

TEST_F(Data, GetAndDeleteFirstHandsTheObjectOver) {
  TData List;
  for (int32_t I = 1; I <= 3; ++I) List.Add(new TCounted(I));
  TObject* First = List.GetAndDeleteFirst();
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(static_cast<TCounted*>(First)->Value(), 1);
  EXPECT_EQ(List.Count(), 2);
  EXPECT_EQ(ValueAt(List, 0), 2);
  delete First;
  EXPECT_EQ(TCounted::Alive, 2);
}

TEST_F(Data, IterationByObjectAndByPointerShareOnePosition) {
  TData Objects;
  for (int32_t I = 1; I <= 3; ++I) Objects.Add(new TCounted(I));
  Objects.Insert(0, new TCounted(0));
  Objects.ReplaceObject(3, Objects.GetObject(3));
  int32_t Expected = 0;
  for (TObject* O = Objects.First(); O; O = Objects.Next()) {
    EXPECT_EQ(Objects.Index(), Expected);
    EXPECT_EQ(static_cast<TCounted*>(O)->Value(), Expected++);
  }
  EXPECT_EQ(Expected, 4);
  EXPECT_EQ(Objects.ToString(), QStringLiteral("ItemSize: 8, ItemCount: 4, Items: #0,#1,#2,#3"));

  TData Records;
  Records.SetItemSize(12);
  for (int32_t I = 0; I < 3; ++I) std::memcpy(Records.Add(), &I, 4);
  int32_t Seen = 0;
  for (void* P = Records.GetFirst(); P; Records.Next(P)) {
    EXPECT_EQ(Records.Index(), Seen);
    EXPECT_EQ(P, Records.Get(Seen));
    ++Seen;
  }
  EXPECT_EQ(Seen, 3);
  EXPECT_EQ(Records.ToString(), QStringLiteral("ItemSize: 12, ItemCount: 3"));
}

TEST_F(Data, RecordListWithoutClearingKeepsWhatTheCallerWrote) {
  TData List(false);
  List.SetItemSize(8);
  const int64_t Value = 0x1122334455667788;
  List.Replace(0, &Value);  // no slot yet: nothing happens
  EXPECT_EQ(List.Count(), 0);
  std::memcpy(List.Add(), &Value, 8);
  int64_t Read;
  std::memcpy(&Read, List.Get(0), 8);
  EXPECT_EQ(Read, Value);
  void* Word = reinterpret_cast<void*>(uintptr_t(0xABCD));
  void* Slot = List.Add(Word);
  void* Stored;
  std::memcpy(&Stored, Slot, sizeof Stored);
  EXPECT_EQ(Stored, Word);
}

}  // namespace
