#pragma once
// Shared by the engine's own tests: a headless engine and a component that logs its lifecycle.
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/engine.h"

namespace orv::testing {

using Log = std::vector<std::string>;

// Logs "<name>.<Event>" for every lifecycle call.
class Recorder : public Component {
 public:
  Recorder(Log& log, std::string name) : log_(&log), name_(std::move(name)) {}
  void Awake() override { Put("Awake"); }
  void OnEnable() override { Put("OnEnable"); }
  void Start() override { Put("Start"); }
  void FixedUpdate() override {
    if (logFixed) Put("FixedUpdate");
  }
  void Update() override { Put("Update"); }
  void LateUpdate() override { Put("LateUpdate"); }
  void OnDisable() override { Put("OnDisable"); }
  void OnDestroy() override { Put("OnDestroy"); }
  void Put(const std::string& what) { log_->push_back(name_ + "." + what); }
  const std::string& name() const { return name_; }
  bool logFixed = false;  // fixed steps are frequent: logged only on request

 private:
  Log* log_;
  std::string name_;
};

struct EngineFixture {
  Log log;  // outlives the engine, whose teardown still logs
  HeadlessBackend backend;
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(backend);

  GameObject& Make(const std::string& name, GameObject* parent = nullptr) {
    GameObject& o = engine->CreateObject(name, parent);
    o.AddComponent<Recorder>(log, name);
    return o;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Step();
  }
  // The log entries naming `prefix`, e.g. only "a." ones.
  Log Only(const std::string& prefix) const {
    Log out;
    for (const auto& s : log)
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }
};

}  // namespace orv::testing
