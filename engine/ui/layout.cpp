/*
 * Turns a JSON tree into game objects with UI components and gives screens typed lookups over the
 * result. LoadLayout and LoadLayoutRefs fetch the parsed document from the engine's resources and
 * pass it to BuildLayout, which opens a construction batch and lets Builder walk the tree,
 * creating a parent before its children. Builder validates as it goes and reports a bad node as a
 * LayoutError naming the layout and the node's path. LayoutRefs then finds objects, components and
 * numbers, with errors worded the same way.
 */
#include "engine/ui/layout.h"

#include <cstdlib>

#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_text_input.h"

namespace orv {

using nlohmann::json;

namespace {

// Holds what one build shares across the recursion. Both members are borrowed, so a Builder must
// not outlive the BuildLayout call that makes it.
struct Builder {
  Engine& engine;
  std::string_view layoutName;

  [[noreturn]] void Fail(const std::string& node, const std::string& what) const {
    throw LayoutError("layout " + std::string(layoutName) + ", " + (node.empty() ? "<root>" : node) + ": " + what);
  }

  // Runs f and rewords its exception as a LayoutError for this node, for helpers that know nothing
  // of nodes, such as ParseColor.
  template <class F>
  void Guard(const std::string& node, F&& f) const {
    try {
      f();
    } catch (const LayoutError&) {
      // LayoutError is itself a std::exception, so it has to be caught first; otherwise a Fail
      // inside f would get the layout and node prefix twice.
      throw;
    } catch (const std::exception& e) {
      Fail(node, e.what());
    }
  }

  // Rejects misspelt keys instead of ignoring them. A new key must be added to the caller's list
  // as well as read there, or layouts using it will not build.
  void CheckKeys(const json& obj, const std::string& node, std::initializer_list<const char*> allowed) const {
    if (!obj.is_object()) Fail(node, "expected an object");
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      bool ok = false;
      for (const char* k : allowed) ok = ok || it.key() == k;
      if (!ok) Fail(node, "unknown key \"" + it.key() + "\"");
    }
  }

  Vec2 ReadVec(const json& v, const std::string& node, const char* key) const {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
      Fail(node, std::string(key) + " must be [x, y]");
    return {v[0].get<float>(), v[1].get<float>()};
  }

  Sprite ReadSprite(const json& v, const std::string& node) const {
    if (!v.is_string()) Fail(node, "a sprite is \"Path\" or \"Path#frame\"");
    const std::string s = v.get<std::string>();
    // Splits at the first '#': "Icons#3" gives path "Icons" and frame 3. Without one, hash is
    // npos, so substr keeps the whole string and the frame stays 0.
    const auto hash = s.find('#');
    const std::string path = s.substr(0, hash);
    std::size_t frame = 0;
    if (hash != std::string::npos) frame = std::strtoul(s.c_str() + hash + 1, nullptr, 10);
    Sprite sp;
    Guard(node, [&] {
      const SpriteSheet& sheet = engine.GetResources().LoadSheet(path);
      if (frame >= sheet.frames.size()) Fail(node, "sprite " + s + " has no such frame");
      sp = sheet.frames[frame];
    });
    return sp;
  }

  Color ReadColor(const json& v, const std::string& node) const {
    if (!v.is_string()) Fail(node, "a colour is \"#rrggbb\" or \"#rrggbbaa\"");
    Color c;
    Guard(node, [&] { c = ParseColor(v.get<std::string>()); });
    return c;
  }

  // An unknown word clears ok, and the value returned with it is only a filler; Text checks the
  // flag and fails before using it.
  static TextAlign Align(const std::string& s, bool& ok) {
    ok = true;
    if (s == "left") return TextAlign::Left;
    if (s == "center") return TextAlign::Center;
    if (s == "right") return TextAlign::Right;
    ok = false;
    return TextAlign::Center;
  }
  static TextVAlign VAlign(const std::string& s, bool& ok) {
    ok = true;
    if (s == "top") return TextVAlign::Top;
    if (s == "middle") return TextVAlign::Middle;
    if (s == "bottom") return TextVAlign::Bottom;
    ok = false;
    return TextVAlign::Middle;
  }

  void Image(GameObject& o, const json& j, const std::string& node) const {
    CheckKeys(j, node, {"sprite", "color", "slice", "sliceScale", "raycast"});
    auto& img = o.AddComponent<UiImage>();
    if (j.contains("sprite")) img.sprite = ReadSprite(j["sprite"], node);
    if (j.contains("color")) img.color = ReadColor(j["color"], node);
    img.sliceBorder = j.value("slice", 0.0f);
    img.sliceScale = j.value("sliceScale", 1.0f);
    // Images are raycast targets unless the layout says otherwise; texts, below, are the reverse.
    img.SetRaycastTarget(j.value("raycast", true));
  }

  void Text(GameObject& o, const json& j, const std::string& node) const {
    CheckKeys(j, node, {"text", "size", "color", "outline", "align", "valign", "wrap", "raycast"});
    auto& t = o.AddComponent<UiText>();
    t.SetText(j.value("text", std::string()));
    t.SetFontSize(j.value("size", 16.0f));
    if (j.contains("color")) t.SetColor(ReadColor(j["color"], node));
    if (j.contains("outline")) t.SetOutline(ReadColor(j["outline"], node));
    bool okH = true, okV = true;
    const TextAlign h = Align(j.value("align", std::string("center")), okH);
    const TextVAlign v = VAlign(j.value("valign", std::string("middle")), okV);
    if (!okH || !okV) Fail(node, "align is left/center/right, valign top/middle/bottom");
    t.SetAlign(h, v);
    t.SetWrap(j.value("wrap", false));
    t.SetRaycastTarget(j.value("raycast", false));
  }

  void Button(GameObject& o, const json& j, const std::string& node) const {
    CheckKeys(j, node, {"pressable", "pressed", "disabled", "pressedTint", "disabledTint"});
    auto& b = o.AddComponent<UiButton>();
    b.SetPressable(j.value("pressable", true));
    if (j.contains("pressed")) b.pressedSprite = ReadSprite(j["pressed"], node);
    if (j.contains("disabled")) b.disabledSprite = ReadSprite(j["disabled"], node);
    if (j.contains("pressedTint")) b.pressedTint = ReadColor(j["pressedTint"], node);
    if (j.contains("disabledTint")) b.disabledTint = ReadColor(j["disabledTint"], node);
  }

  void Input(GameObject& o, const json& j, const std::string& node) const {
    CheckKeys(j, node, {"placeholder", "size", "color", "placeholderColor", "limit", "padding"});
    auto& in = o.AddComponent<UiTextInput>();
    in.placeholder = j.value("placeholder", std::string());
    in.fontSize = j.value("size", 20.0f);
    if (j.contains("color")) in.textColor = ReadColor(j["color"], node);
    if (j.contains("placeholderColor")) in.placeholderColor = ReadColor(j["placeholderColor"], node);
    in.padding = j.value("padding", 8.0f);
    in.SetCharacterLimit(j.value("limit", 0u));
  }

  // Builds one node and its subtree, and returns the node's object. The order matters: the scroll
  // step looks up an object that the children step creates.
  GameObject& Node(const json& j, GameObject* parent, const std::string& parentPath) const {
    if (!j.is_object()) Fail(parentPath, "a node must be an object");
    const std::string name = j.value("name", std::string());
    // The root's parentPath is empty, so its path is just its name, "A"; a child "B" then gets
    // "A/B".
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    // The name is read and checked before CheckKeys so that an unknown key can be reported with
    // the node's full path.
    if (name.empty()) Fail(path, "every node needs a \"name\"");
    CheckKeys(j, path,
              {"name", "pos", "size", "scale", "anchor", "pivot", "stretch", "active", "tag", "image", "text",
               "button", "input", "scroll", "children", "data"});
    // An empty parentPath is what marks the root, since a layout's root may itself be built under
    // a parent object. Names cannot be empty, so a nested node never looks like the root.
    if (j.contains("data") && parent && !parentPath.empty()) Fail(path, "\"data\" belongs on the root node");

    GameObject& o = engine.CreateObject(name, parent);
    if (j.contains("pos")) o.transform.position = ReadVec(j["pos"], path, "pos");
    if (j.contains("size")) o.transform.size = ReadVec(j["size"], path, "size");
    if (j.contains("scale")) o.transform.scale = ReadVec(j["scale"], path, "scale");
    if (j.contains("tag")) o.SetTag(j["tag"].get<std::string>());
    if (j.contains("anchor") || j.contains("pivot") || j.contains("stretch")) {
      auto& r = o.AddComponent<UiRect>();
      if (j.contains("anchor")) r.anchor = ReadVec(j["anchor"], path, "anchor");
      r.pivot = j.contains("pivot") ? ReadVec(j["pivot"], path, "pivot") : Vec2{0.5f, 0.5f};
      // For example, anchor [1, 0] alone gives pivot (1, 0), while stretch alone keeps the centre
      // pivot (0.5, 0.5).
      if (j.contains("pivot") == false && j.contains("anchor")) r.pivot = r.anchor;  // a corner anchor pins that corner
      if (j.contains("stretch")) {
        // The key's presence turns stretching on; its two numbers are the size offset, not a size.
        r.stretch = true;
        r.sizeOffset = ReadVec(j["stretch"], path, "stretch");
      }
    }
    if (j.contains("image")) Image(o, j["image"], path);
    if (j.contains("text")) Text(o, j["text"], path);
    if (j.contains("button")) Button(o, j["button"], path);
    if (j.contains("input")) Input(o, j["input"], path);
    if (j.contains("children")) {
      if (!j["children"].is_array()) Fail(path, "\"children\" must be an array");
      for (const json& c : j["children"]) Node(c, &o, path);
    }
    if (j.contains("scroll")) {
      const json& s = j["scroll"];
      CheckKeys(s, path, {"content", "contentHeight", "wheelStep"});
      auto& sv = o.AddComponent<UiScrollView>();
      const std::string contentName = s.value("content", std::string("Content"));
      GameObject* content = o.Find(contentName);
      if (!content) Fail(path, "scroll content \"" + contentName + "\" is not a child");
      // The content hangs from the top of the viewport and grows downwards.
      UiRect* cr = content->GetComponent<UiRect>();
      if (!cr) cr = &content->AddComponent<UiRect>();
      // Overrides any anchor and pivot that the content's own node set while it was built as a
      // child.
      cr->anchor = {0.5f, 0};
      cr->pivot = {0.5f, 0};
      // A width of exactly 0 counts as unset and takes the viewport's; other widths are kept.
      if (content->transform.size.x == 0) content->transform.size.x = o.transform.size.x;
      sv.wheelStep = s.value("wheelStep", 40.0f);
      sv.SetContent(*content);
      if (s.contains("contentHeight")) sv.SetContentHeight(s["contentHeight"].get<float>());
    }
    // Applied once the components and children are in place, so a node that starts inactive is
    // still fully built.
    if (j.contains("active")) o.SetActive(j["active"].get<bool>());
    PrepareUiParts(o);
    return o;
  }
};

}  // namespace

// Throws std::invalid_argument rather than LayoutError, as it has no node to name; ReadColor adds
// that through Guard.
Color ParseColor(std::string_view t) {
  auto bad = [&] { return std::invalid_argument("bad colour \"" + std::string(t) + "\""); };
  // The empty test comes first because t[0] needs a character. The length test keeps the reads in
  // hex within the text.
  if (t.empty() || t[0] != '#' || (t.size() != 7 && t.size() != 9)) throw bad();
  // Reads two digits from i, shifting the first up four bits: "1c" gives 1, then 16 + 12 = 28. Two
  // digits reach at most 255, so the cast loses nothing.
  auto hex = [&](std::size_t i) {
    int v = 0;
    for (std::size_t k = i; k < i + 2; ++k) {
      const char c = t[k];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= c - '0';
      else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
      else throw bad();
    }
    return static_cast<std::uint8_t>(v);
  };
  // Six digits mean opaque; "#FFffFF80" has alpha 128.
  return {hex(1), hex(3), hex(5), t.size() == 9 ? hex(7) : std::uint8_t{255}};
}

GameObject& BuildLayout(Engine& engine, const json& layout, GameObject* parent, std::string_view name) {
  // Stays open until the whole tree is built, and is closed on an exception too.
  Engine::ConstructionBatch batch(engine);
  return Builder{engine, name}.Node(layout, parent, "");
}

namespace {
// Turns load and parse failures into LayoutError, so they too name the layout. The result is a
// reference into the engine's resources, not a copy.
const Resources::ParsedJson& ParsedLayout(Engine& engine, std::string_view path) {
  try {
    return engine.GetResources().LoadParsedJson(path);
  } catch (const std::exception& e) {
    throw LayoutError("layout " + std::string(path) + ": " + e.what());
  }
}
}  // namespace

GameObject& LoadLayout(Engine& engine, std::string_view path, GameObject* parent) {
  const Resources::ParsedJson& layout = ParsedLayout(engine, path);
  return BuildLayout(engine, *layout.document, parent, layout.path);
}

LayoutRefs LoadLayoutRefs(Engine& engine, std::string_view path, GameObject* parent) {
  const Resources::ParsedJson& layout = ParsedLayout(engine, path);
  const json& j = *layout.document;
  GameObject& root = BuildLayout(engine, j, parent, layout.path);
  // Static because LayoutRefs keeps only a pointer to it. With this empty object, a layout without
  // "data" makes Number report the missing key.
  static const json kNoData = json::object();
  const auto data = j.is_object() ? j.find("data") : j.end();
  return LayoutRefs(root, &layout.path, data != j.end() ? &*data : &kNoData);
}

// ---- refs ----

LayoutRefs::LayoutRefs(GameObject& root, std::string layoutName, json data)
    : root_(root), ownName_(std::move(layoutName)), ownData_(std::move(data)) {}

// Only these pointers are set here. The owning constructor leaves them null instead of aiming them
// at its own members, so a copied LayoutRefs never points into the object it was copied from.
LayoutRefs::LayoutRefs(GameObject& root, const std::string* layoutName, const json* data)
    : root_(root), name_(layoutName), data_(data) {}

void LayoutRefs::Fail(std::string_view path, std::string_view what) const {
  throw LayoutError("layout " + (name_ ? *name_ : ownName_) + ", " + std::string(path.empty() ? "<root>" : path) + ": " + std::string(what));
}

// Never returns a missing object: it throws instead, which lets Get call GetComponent on the
// result without a check.
GameObject& LayoutRefs::Object(std::string_view path) const {
  if (path.empty()) return root_;
  GameObject* o = root_.Find(path);
  if (!o) Fail(path, "no such object");
  return *o;
}

// Get throws when the object or its UiButton is missing, so no handler is set in that case. An
// earlier onClick is replaced.
UiButton& LayoutRefs::Button(std::string_view path, std::function<void()> onClick) const {
  UiButton& b = Get<UiButton>(path);
  b.onClick = std::move(onClick);
  return b;
}

// A missing key and a value that is not a number give the same error, with "data" in place of a
// node path. Integers are accepted: 7 reads as 7.0.
float LayoutRefs::Number(std::string_view key) const {
  const auto it = Data().find(key);
  if (it == Data().end() || !it->is_number()) Fail("data", "needs the number \"" + std::string(key) + "\"");
  return it->get<float>();
}

}  // namespace orv
