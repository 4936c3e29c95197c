// Process-wide single instances: `class Foo : public Singlton<Foo>` and
// `Foo::shared()`. The first call constructs the instance and then runs its
// onCreate(); the instance is never destroyed.
#pragma once

template <class T>
class Singlton {
public:
    static T& shared()
    {
        // The pointer is set before onCreate() runs, so an onCreate() that
        // reaches shared() again gets this instance instead of recursing.
        if (!s_instance) {
            s_instance = new T();
            s_instance->onCreate();
        }
        return *s_instance;
    }

    virtual void onCreate() {}

    Singlton(const Singlton&) = delete;
    Singlton& operator=(const Singlton&) = delete;

protected:
    Singlton() = default;
    virtual ~Singlton() = default;

private:
    inline static T* s_instance = nullptr;
};
