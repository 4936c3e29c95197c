// The way to the phone app's Java side: static methods named by class path,
// method name and JNI signature, and the native methods the Java side calls
// back. On a phone both go through JNI; on desktop the host registers a
// handler for every Java method it plays, and calls the natives itself.
//
//   java::registerStaticMethod("org/x/Flurry", "logEvent", "(Ljava/lang/String;)V", handler);  // host
//   java::callStatic("org/x/Flurry", "logEvent", "(Ljava/lang/String;)V", {text});           // game
//   java::registerNative("org/x/InApps", "nativeResultPurchase", handler);                   // game
//   java::callNative("org/x/InApps", "nativeResultPurchase", {0, id});                     // host
//
// Natives may be called from any thread, as Java callbacks are; their
// handlers decide how to reach the main thread.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::java {

// None is a void return or a method that was not there.
using Value = std::variant<std::monostate, bool, int, float, std::string>;
using Args = std::vector<Value>;
using Method = std::function<Value(const Args& args)>;

[[nodiscard]] bool hasStaticMethod(std::string_view classPath, std::string_view method, std::string_view signature);
// None when the method is not there.
Value callStatic(std::string_view classPath, std::string_view method, std::string_view signature, const Args& args);
void registerStaticMethod(std::string classPath, std::string method, std::string signature, Method handler);
// Forgets every static method (the host's Java side going away).
void clearStaticMethods();

void registerNative(std::string classPath, std::string method, Method handler);
// False when the library has no such native.
bool callNative(std::string_view classPath, std::string_view method, const Args& args);

// Typed reads of an argument or a result; the fallback when absent or of another kind.
[[nodiscard]] bool asBool(const Value& value, bool fallback = false);
[[nodiscard]] int asInt(const Value& value, int fallback = 0);
[[nodiscard]] float asFloat(const Value& value, float fallback = 0);
[[nodiscard]] std::string asString(const Value& value);
[[nodiscard]] const Value& arg(const Args& args, size_t index);

} // namespace engine::java
