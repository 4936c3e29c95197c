// The battle's tutorial events. Nothing follows them until the tutorials
// exist; they install themselves here, and a null install puts the
// do-nothing default back.
#pragma once
#include <string_view>

class Tutorials {
public:
    virtual ~Tutorials() = default;
    // True when a running tutorial took the event.
    virtual bool dispatch(std::string_view event) { return false; }

    [[nodiscard]] static Tutorials& get();
    static void install(Tutorials* tutorials);
};
