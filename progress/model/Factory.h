// Builds the upgrade data and model objects by their type names.
#pragma once
#include "framework/base/Singlton.h"
#include "progress/model/SerializedObject.h"

#include <functional>
#include <map>
#include <string>

namespace tz {

class Factory : public Singlton<Factory> {
public:
    using Builder = std::function<IntrusivePtr<SerializedObject>()>;

    // Every class of the data and the model is registered on first use.
    void onCreate() override;

    template <class T>
    void registrationCommand(const std::string& name)
    {
        add(name, [] { return IntrusivePtr<SerializedObject>(make_intrusive<T>()); });
    }
    // None for a name nobody registered.
    [[nodiscard]] IntrusivePtr<SerializedObject> build(const std::string& name) const;

private:
    void add(const std::string& name, Builder builder);
    std::map<std::string, Builder> m_builders;
};

} // namespace tz
