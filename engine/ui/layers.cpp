#include "engine/ui/layers.h"

namespace orv {

namespace {
class LayersHost : public Component {
 public:
  explicit LayersHost(Engine& e) : layers(std::make_unique<EngineLayers>(e)) {}
  // Gone before the rest of the teardown: later components find no services and let go quietly.
  void OnDestroy() override { layers.reset(); }
  std::unique_ptr<EngineLayers> layers;
};
}  // namespace

EngineLayers& InstallEngineLayers(Engine& engine) {
  if (GameObject* existing = engine.Find("EngineLayers"))
    if (auto* host = existing->GetComponent<LayersHost>(); host && host->layers) return *host->layers;
  GameObject& obj = engine.CreateObject("EngineLayers");
  obj.DontDestroyOnLoad();
  return *obj.AddComponent<LayersHost>(engine).layers;
}

}  // namespace orv
