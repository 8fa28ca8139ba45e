#pragma once
// Screens and templates are built from layout data: a JSON tree under "Layout/" naming each
// widget, its box and its looks (see docs/ARCHITECTURE.md, "Building a screen"). The builder
// creates the objects; the screen's own builder function then adds the behaviour component and
// hands it its references through LayoutRefs, which fails loudly naming the layout and the path.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/ui/ui_widgets.h"

namespace orv {

class UiButton;

// A layout that cannot be built: what() names the layout, the node path and the problem.
class LayoutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds the tree described by `layout` under `parent` (nullptr: a root) inside one construction
// batch and returns its root. `name` is used in error messages.
GameObject& BuildLayout(Engine& engine, const nlohmann::json& layout, GameObject* parent, std::string_view name);
// Reads the text resource `path` ("Layout/Sample/CounterPanel") and builds it.
GameObject& LoadLayout(Engine& engine, std::string_view path, GameObject* parent);

// "#rrggbb" or "#rrggbbaa".
Color ParseColor(std::string_view text);

// Typed access to a built layout for the screen's builder.
class LayoutRefs {
 public:
  LayoutRefs(GameObject& root, std::string layoutName, nlohmann::json data = {});
  // Over a document that outlives the refs (a cached layout): nothing is copied.
  LayoutRefs(GameObject& root, const std::string* layoutName, const nlohmann::json* data);

  GameObject& Root() const { return root_; }
  // The object at a path below the root ("Header/Gold"); "" is the root itself.
  GameObject& Object(std::string_view path) const;
  template <class T> T& Get(std::string_view path) const;
  // The button at `path`, with its click handler set.
  UiButton& Button(std::string_view path, std::function<void()> onClick) const;
  // The root's "data" object: the screen's numbers that are not widget boxes.
  const nlohmann::json& Data() const { return data_ ? *data_ : ownData_; }
  float Number(std::string_view key) const;

 private:
  [[noreturn]] void Fail(std::string_view path, std::string_view what) const;
  GameObject& root_;
  std::string ownName_;
  const std::string* name_ = nullptr;    // else ownName_
  nlohmann::json ownData_;
  const nlohmann::json* data_ = nullptr;  // else ownData_
};

// LoadLayout plus LayoutRefs over the result (the layout's "data" included).
LayoutRefs LoadLayoutRefs(Engine& engine, std::string_view path, GameObject* parent);

template <class T>
T& LayoutRefs::Get(std::string_view path) const {
  T* c = Object(path).GetComponent<T>();
  if (!c) Fail(path, "lacks the component the screen needs");
  return *c;
}

}  // namespace orv
