// Creates objects by type name for the XML loaders: node types, event types,
// reward items and quest tasks, and keeps the properties each kind of node
// takes from node files. Names are case-sensitive; booking a name again
// replaces the earlier creator.
//   kxObjectFactory::shared().book<MyLayer>("mylayer").property("speed", setSpeed);
//   IntrusivePtr<engine::Ref> object = kxObjectFactory::shared().build("mylayer");
#pragma once
#include "engine/base/Ref.h"
#include "engine/scene/Node.h"
#include "framework/base/IntrusivePtr.h"
#include "framework/base/Singlton.h"

#include <functional>
#include <unordered_map>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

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

    // What a property booked for some kinds does on a node of none of them:
    // nothing (the property counts as taken), or it goes on to the node's
    // extension, which may read it by name.
    enum class OtherKinds { ignore, pass };

    // The properties node files may set on a kind of node, booked with it:
    //   factory.book<engine::Sprite>("sprite").property("image", setImage);
    // A property booked for a kind applies to every kind derived from it;
    // kinds booked later are tried first, so a kind booked after its base
    // takes the property its own way.
    template <class T>
    class Booking {
    public:
        explicit Booking(kxObjectFactory& factory) : m_factory(factory) {}
        // apply gets the macro-expanded value.
        Booking& property(std::string_view name, void (*apply)(T& node, std::string_view value),
                          OtherKinds others = OtherKinds::ignore)
        {
            m_factory.bookProperty(name, typeid(T), others, [apply](engine::Node* node, std::string_view value) {
                T* kind = nullptr;
                if constexpr (std::is_same_v<T, engine::Node>)
                    kind = node;
                else
                    kind = dynamic_cast<T*>(node);
                if (kind)
                    apply(*kind, value);
                return kind != nullptr;
            });
            return *this;
        }

    private:
        kxObjectFactory& m_factory;
    };

    // A kind's properties, for a kind that has no type name of its own.
    template <class T>
    Booking<T> kind()
    {
        return Booking<T>(*this);
    }

    // How a property was taken by the kinds booked for it.
    enum class Taken { applied, ignored, notHandled };
    // Applies a property id to a node by the kinds booked for it.
    Taken applyProperty(engine::Node* node, int id, std::string_view value) const;
    // Whether any kind booked the id.
    [[nodiscard]] bool hasProperty(int id) const;

    template <class T>
    Booking<T> book(std::string_view name)
    {
        bookCreator(name, make_intrusive<Object<T>>());
        return Booking<T>(*this);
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

    using PropertyApply = std::function<bool(engine::Node* node, std::string_view value)>;
    void bookProperty(std::string_view name, const std::type_info& kind, OtherKinds others, PropertyApply apply);

    // Looked up for every element a node file builds: hashed, and searched
    // with the caller's view.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>()(name); }
    };
    std::unordered_map<std::string, IntrusivePtr<IObject>, NameHash, std::equal_to<>> m_creators;
    struct PropertyRow {
        const std::type_info* kind;
        PropertyApply apply; // false: the node is not of the kind
    };
    struct PropertyRows {
        std::vector<PropertyRow> kinds; // in booking order
        OtherKinds others = OtherKinds::ignore;
    };
    std::vector<PropertyRows> m_properties; // by id
};

// The engine's node kinds and their properties (EngineKinds.cpp).
void registerEngineTypes(kxObjectFactory& factory);
