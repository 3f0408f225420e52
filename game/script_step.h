#pragma once
// The first phase of every tick: the demo's script. The game only knows it is there.

namespace shmup {

class ScriptStep {
public:
    virtual ~ScriptStep() = default;
    virtual void step() = 0;
};

}  // namespace shmup
