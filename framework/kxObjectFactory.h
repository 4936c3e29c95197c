// Creates objects by type name for the XML loaders: node types, event types,
// reward items and quest tasks. Names are case-sensitive; booking a name
// again replaces the earlier creator.
//   kxObjectFactory::shared().book<MyLayer>("mylayer");
//   IntrusivePtr<engine::Ref> object = kxObjectFactory::shared().build("mylayer");
#pragma once
#include "engine/base/Ref.h"
#include "engine/scene/Node.h"
#include "framework/base/IntrusivePtr.h"
#include "framework/base/Singlton.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>

class kxObjectFactory : public Singlton<kxObjectFactory> {
public:
    class IObject : public engine::Ref {
    public:
        virtual IntrusivePtr<engine::Ref> build() = 0;
        // The same, typed to a node; other is set when what was made is not one.
        virtual IntrusivePtr<engine::Node> buildNode(bool& other)
        {
            IntrusivePtr<engine::Ref> object = build();
            IntrusivePtr<engine::Node> node = engine::dynamic_pointer_cast<engine::Node>(object);
            other = object && !node;
            return node;
        }
    };

    // Constructs a T and runs its init(); none if init() fails.
    template <class T>
    class Object : public IObject {
    public:
        IntrusivePtr<engine::Ref> build() override { return make(); }
        // A node type is known to be one when booked: no cast at build time.
        IntrusivePtr<engine::Node> buildNode(bool& other) override
        {
            if constexpr (std::is_convertible_v<T*, engine::Node*>) {
                other = false;
                return make();
            } else {
                return IObject::buildNode(other);
            }
        }

    private:
        IntrusivePtr<T> make()
        {
            IntrusivePtr<T> object = engine::create<T>();
            // Autoreleased as well, so a caller that keeps only the raw
            // pointer still has the object until the end of the frame.
            if (object) {
                object->retain();
                object->autorelease();
            }
            return object;
        }
    };

    // Constructs a T and runs its init(nullptr), for types whose creation
    // takes one (optional) pointer.
    template <class T>
    class ObjectPointer : public IObject {
    public:
        IntrusivePtr<engine::Ref> build() override
        {
            IntrusivePtr<T> object = engine::create<T>(nullptr);
            if (object) {
                object->retain();
                object->autorelease();
            }
            return object;
        }
    };

    template <class T>
    void book(std::string_view name)
    {
        bookCreator(name, make_intrusive<Object<T>>());
    }

    template <class T>
    void book_pointer(std::string_view name)
    {
        bookCreator(name, make_intrusive<ObjectPointer<T>>());
    }

    // A new object of the type booked under name; none (and a log line) if
    // the name is unknown.
    [[nodiscard]] IntrusivePtr<engine::Ref> build(std::string_view name);
    // As build(name), typed to a node; other is set when an object was built
    // that is not a node.
    [[nodiscard]] IntrusivePtr<engine::Node> buildNode(std::string_view name, bool& other);

    // As build(name), but none when the object is not a T.
    template <class T>
    [[nodiscard]] IntrusivePtr<T> build(std::string_view name)
    {
        return engine::dynamic_pointer_cast<T>(build(name));
    }

    [[nodiscard]] bool isBooked(std::string_view name) const { return m_creators.count(name) != 0; }

private:
    friend class Singlton<kxObjectFactory>;
    kxObjectFactory();

    void bookCreator(std::string_view name, IntrusivePtr<IObject> creator);
    IntrusivePtr<engine::Ref> buildProgressTimer();

    std::map<std::string, IntrusivePtr<IObject>, std::less<>> m_creators;
};
