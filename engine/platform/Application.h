// The application lifecycle seen by the game: the host creates one
// Application, reports when launching has finished, and when the app goes to
// the background and returns.
#pragma once
#include "engine/base/Ref.h"

namespace engine {

class Application : public Ref {
public:
    Application();
    ~Application() override;
    static Application* getInstance();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

} // namespace engine
