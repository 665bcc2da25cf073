// TPdvObjectList: a list that owns its items. Removing, clearing or destroying the
// list frees them; items are created in place by New.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarvik::base {

template <class T>
class TPdvObjectList {
 public:
  TPdvObjectList() = default;
  TPdvObjectList(const TPdvObjectList&) = delete;
  TPdvObjectList& operator=(const TPdvObjectList&) = delete;
  virtual ~TPdvObjectList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  virtual void Clear() { items_.clear(); }

  // A new item with its defaults, appended; the list keeps it.
  T& New() {
    items_.push_back(std::make_unique<T>());
    return *items_.back();
  }
  T& Add() { return New(); }

  // Bounds-checked; throws std::out_of_range.
  T& Items(int index) { return *items_.at(checked(index)); }
  const T& Items(int index) const { return *items_.at(checked(index)); }
  T& operator[](int index) { return Items(index); }
  const T& operator[](int index) const { return Items(index); }
  // Replaces (and frees) the item at `index`.
  void SetItems(int index, std::unique_ptr<T> item) { items_.at(checked(index)) = std::move(item); }

  void Delete(int index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(checked(index))); }

  // Iteration over the items (references, not pointers).
  class const_iterator {
   public:
    using Inner = typename std::vector<std::unique_ptr<T>>::const_iterator;
    explicit const_iterator(Inner it) : it_(it) {}
    const T& operator*() const { return **it_; }
    const_iterator& operator++() { ++it_; return *this; }
    bool operator!=(const const_iterator& other) const { return it_ != other.it_; }

   private:
    Inner it_;
  };
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }

 private:
  size_t checked(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= items_.size())
      throw std::out_of_range("índice de lista fora dos limites");
    return static_cast<size_t>(index);
  }

  std::vector<std::unique_ptr<T>> items_;
};

}  // namespace tarvik::base
