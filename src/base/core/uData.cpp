#include "base/core/uData.h"

#include "base/format/uOutputFormat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

QString TObject::ToString() const { return QStringLiteral("TObject"); }

namespace {

uint32_t Log2Ceil(uint32_t Value) {
  uint32_t Sh = 0;
  while (Sh < 31 && (uint32_t(1) << Sh) < Value) ++Sh;
  return Sh;
}

// Smallest power of two not below Count, but at least 8 slots.
int32_t AllocationFor(int32_t Count) {
  int64_t Alloc = 8;
  while (Alloc < Count) Alloc <<= 1;
  if (Alloc > INT32_MAX) throw std::bad_alloc();
  return int32_t(Alloc);
}

}  // namespace

TData::TData(bool ClearCreated) : FClearCreated(ClearCreated) {
  FItemSh = Log2Ceil(FItemSize);
  FItemMemSize = uint32_t(1) << FItemSh;
}

TData::~TData() { Clear(); }

void TData::SetItemSize(uint32_t Value) {
  if (Value != FItemSize) {
    // Emptied while still an object list, so the objects it held are freed, not leaked.
    Clear();
    FItemSize = Value;
    FItemSh = Log2Ceil(Value);
    FItemMemSize = uint32_t(1) << FItemSh;
  }
  FObjects = false;
}

void TData::FreeObjects() {
  for (int32_t I = 0; I < FItemCount; ++I) delete GetObject(I);
}

void TData::Clear() {
  if (FObjects) FreeObjects();
  SetCount(0);
}

void TData::SetCount(int32_t NewCount) {
  NewCount = std::max(NewCount, 0);
  if (NewCount > FItemAlloc) {
    const int32_t NewAlloc = AllocationFor(NewCount);
    const size_t OldBytes = size_t(FItemAlloc) << FItemSh;
    const size_t NewBytes = size_t(NewAlloc) << FItemSh;
    auto* NewData = static_cast<uint8_t*>(std::realloc(Data, NewBytes));
    if (!NewData) throw std::bad_alloc();
    Data = NewData;
    if (FClearCreated) std::memset(Data + OldBytes, 0, NewBytes - OldBytes);
    FItemAlloc = NewAlloc;
  } else if (NewCount == 0 && FItemAlloc > 0) {
    std::free(Data);
    Data = nullptr;
    FItemAlloc = 0;
  }
  FItemCount = NewCount;
}

void* TData::Insert(int32_t Index) {
  if (FItemSize == 0 || Index < 0) return nullptr;
  const int32_t OldCount = FItemCount;
  SetCount(std::max(OldCount, Index) + 1);
  if (Index < OldCount)
    std::memmove(Slot(Index + 1), Slot(Index), size_t(OldCount - Index) << FItemSh);
  if (FClearCreated) std::memset(Slot(Index), 0, FItemSize);
  return Slot(Index);
}

void* TData::Add() { return Insert(FItemCount); }

void* TData::Add(void* P) {
  void* Item = Add();
  if (Item) std::memcpy(Item, &P, std::min<size_t>(sizeof(P), FItemMemSize));
  return Item;
}

void TData::Add(TObject* Object) { Insert(FItemCount, Object); }

void TData::Insert(int32_t Index, TObject* Object) {
  void* Item = Insert(Index);
  if (Item) std::memcpy(Item, &Object, std::min<size_t>(sizeof(Object), FItemMemSize));
}

void TData::Delete(int32_t Index) {
  if (Index < 0 || Index >= FItemCount) return;
  std::memmove(Slot(Index), Slot(Index + 1), size_t(FItemCount - Index - 1) << FItemSh);
  SetCount(FItemCount - 1);
}

void TData::DeleteFirst() { Delete(0); }

void TData::DeleteLast() { Delete(FItemCount - 1); }

void* TData::Get(int32_t Index) const {
  if (Index < 0 || Index >= FItemCount) return nullptr;
  return Slot(Index);
}

TObject* TData::GetObject(int32_t Index) const {
  const void* Item = Get(Index);
  if (!Item || FItemMemSize < sizeof(TObject*)) return nullptr;
  TObject* Object;
  std::memcpy(&Object, Item, sizeof(Object));
  return Object;
}

void TData::Replace(int32_t Index, const void* P) {
  if (void* Item = Get(Index)) std::memcpy(Item, P, FItemSize);
}

void TData::ReplaceObject(int32_t Index, TObject* Object) {
  if (void* Item = Get(Index)) std::memcpy(Item, &Object, std::min<size_t>(sizeof(Object), FItemMemSize));
}

void TData::Swap(int32_t I1, int32_t I2) {
  void* P1 = Get(I1);
  void* P2 = Get(I2);
  if (!P1 || !P2 || P1 == P2) return;
  auto* A = static_cast<uint8_t*>(P1);
  auto* B = static_cast<uint8_t*>(P2);
  std::swap_ranges(A, A + FItemSize, B);
}

void* TData::GetFirst() {
  FObjectCounter = 0;
  return Get(0);
}

void* TData::GetLast() const { return Get(FItemCount - 1); }

void TData::Next(void*& P) {
  ++FObjectCounter;
  P = FObjectCounter < FItemCount ? static_cast<uint8_t*>(P) + FItemMemSize : nullptr;
}

TObject* TData::First() {
  FObjectCounter = 0;
  return GetObject(0);
}

TObject* TData::Next() {
  ++FObjectCounter;
  return GetObject(FObjectCounter);
}

TObject* TData::GetAndDeleteFirst() {
  TObject* Object = First();
  if (Object) DeleteFirst();
  return Object;
}

QString TData::ToString() const {
  QString S = FItemSize == 0 ? QStringLiteral("VariableSize")
                             : QStringLiteral("ItemSize: ") + IntToText(int32_t(FItemSize), ofIO);
  S += QStringLiteral(", ItemCount: ") + IntToText(FItemCount, ofIO);
  if (!FObjects && FItemSize != 4) return S;
  S += QStringLiteral(", Items: ");
  for (int32_t I = 0; I < FItemCount; ++I) {
    if (I > 0) S += QLatin1Char(',');
    if (FObjects) {
      const TObject* Object = GetObject(I);
      S += Object ? Object->ToString() : QStringLiteral("nil");
    } else {
      int32_t Value;
      std::memcpy(&Value, Slot(I), sizeof(Value));
      S += IntToText(Value, ofIO);
    }
  }
  return S;
}
