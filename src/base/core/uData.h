// The framework's one growable array: either a list of objects it owns or a list of
// fixed-size records copied into its own memory. Slots are a power of two wide, so an
// index becomes an address by a shift.
#pragma once

#include <QString>
#include <cstdint>

// Base of everything an object list can own.
class TObject {
 public:
  virtual ~TObject() = default;
  virtual QString ToString() const;
};

class TData : public TObject {
 public:
  // An empty object list (one reference per item); nothing is allocated yet.
  explicit TData(bool ClearCreated = true);
  ~TData() override;
  TData(const TData&) = delete;
  TData& operator=(const TData&) = delete;

  uint32_t ItemSize() const { return FItemSize; }
  // Always turns the list into a record list; a different size also empties it.
  void SetItemSize(uint32_t Value);
  uint32_t ItemSh() const { return FItemSh; }
  uint32_t ItemMemSize() const { return FItemMemSize; }
  int32_t Index() const { return FObjectCounter; }
  int32_t Count() const { return FItemCount; }
  int32_t Capacity() const { return FItemAlloc; }
  bool IsEmpty() const { return FItemCount == 0; }
  bool IsObjectList() const { return FObjects; }

  // Frees the objects of an object list, then the slot memory.
  void Clear();
  // New slots beyond the old count hold zero bytes only when ClearCreated.
  void SetCount(int32_t NewCount);

  // Null when the item size is 0 or Index is negative; an Index beyond the end extends the list.
  void* Insert(int32_t Index);
  void* Add();
  // A new last slot whose first word is P.
  void* Add(void* P);
  void Add(TObject* Object);
  void Insert(int32_t Index, TObject* Object);
  // Out-of-range indexes do nothing; the object of an object list is not freed.
  void Delete(int32_t Index);
  void DeleteFirst();
  void DeleteLast();

  // Null for an index out of range.
  void* Get(int32_t Index) const;
  TObject* GetObject(int32_t Index) const;
  void Replace(int32_t Index, const void* P);
  void ReplaceObject(int32_t Index, TObject* Object);
  void Swap(int32_t I1, int32_t I2);

  // Iteration by pointer and by object share one position (Index).
  void* GetFirst();
  void* GetLast() const;
  void Next(void*& P);
  TObject* First();
  TObject* Next();
  // The first object, removed from the list but not freed: the caller owns it.
  TObject* GetAndDeleteFirst();

  QString ToString() const override;

 private:
  uint8_t* Slot(int32_t Index) const { return Data + (size_t(uint32_t(Index)) << FItemSh); }
  void FreeObjects();

  uint8_t* Data = nullptr;
  bool FClearCreated;
  bool FObjects = true;
  uint32_t FItemSize = sizeof(TObject*);
  uint32_t FItemSh = 0;
  uint32_t FItemMemSize = 0;
  int32_t FItemCount = 0;
  int32_t FItemAlloc = 0;
  int32_t FObjectCounter = 0;
};
