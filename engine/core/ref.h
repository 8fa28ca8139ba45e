#pragma once
// Weak references to engine-owned things (objects, components): a Ref turns empty the moment its
// target is destroyed, so a pool or a callback never touches freed memory.
#include <memory>

namespace orv {

// Shared by a target and every Ref to it; the target clears `alive` when it is freed.
struct LifeToken {
  bool alive = true;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target, std::shared_ptr<const LifeToken> token) : target_(target), token_(std::move(token)) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : target_(other.get()), token_(other.token()) {}

  T* get() const { return token_ && token_->alive ? target_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { target_ = nullptr; token_.reset(); }
  const std::shared_ptr<const LifeToken>& token() const { return token_; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* target_ = nullptr;
  std::shared_ptr<const LifeToken> token_;
};

}  // namespace orv
