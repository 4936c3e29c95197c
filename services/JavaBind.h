// One static method of the app's Java side, looked up by package, class,
// method and an argument format of printf-like tokens ("%s%d"):
//   JavaBind bind(kJavaPackage, "PushNotification", "createNotification", "%s%d");
//   bind.call(name, seconds);
// A method that is not there (or whose format cannot be read) is logged once,
// when the bind is made, and its calls do nothing.
#pragma once
#include "engine/platform/JavaBridge.h"

#include <optional>
#include <string>
#include <string_view>

// Where the app's Java classes live; the phone build and the desktop stand-in share it.
inline constexpr std::string_view kJavaPackage = "org.stonewatch.app";

class JavaBind {
public:
    enum class Returns { Void, Bool };

    JavaBind(std::string_view package, std::string_view className, std::string_view method, std::string_view format = {},
             Returns returns = Returns::Void);

    [[nodiscard]] bool isFound() const { return m_found; }
    [[nodiscard]] const std::string& classPath() const { return m_classPath; }
    [[nodiscard]] const std::string& signature() const { return m_signature; }

    template <class... A>
    void call(A&&... args) const
    {
        invoke({toValue(std::forward<A>(args))...});
    }
    // False when the method is not there.
    template <class... A>
    [[nodiscard]] bool callBool(A&&... args) const
    {
        return engine::java::asBool(invoke({toValue(std::forward<A>(args))...}));
    }

    // "%s%d" -> "Ljava/lang/String;I"; none for a token outside the table.
    [[nodiscard]] static std::optional<std::string> argumentCodes(std::string_view format);
    // "org.x.y" + "Foo" -> "org/x/y/Foo".
    [[nodiscard]] static std::string classPathOf(std::string_view package, std::string_view className);

private:
    static engine::java::Value toValue(bool v) { return v; }
    static engine::java::Value toValue(int v) { return v; }
    static engine::java::Value toValue(float v) { return v; }
    static engine::java::Value toValue(std::string_view v) { return std::string(v); }
    static engine::java::Value toValue(const std::string& v) { return v; }
    static engine::java::Value toValue(const char* v) { return std::string(v ? v : ""); }
    engine::java::Value invoke(engine::java::Args args) const;

    std::string m_classPath;
    std::string m_method;
    std::string m_format;
    std::string m_signature;
    size_t m_arguments = 0;
    bool m_valid = false;
    bool m_found = false;
};
