// Shared ownership of Ref objects through their own reference count.
// IntrusivePtr<T>(raw) shares (retains); adopt(raw) takes over the creator's
// reference. make_intrusive<T>(args...) constructs and adopts.
#pragma once
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine {

// A non-null m_ptr stands for exactly one reference held by this object, given back in the
// destructor. T needs retain() and release(); the count lives in the object, so a raw pointer can
// be wrapped again at any time.
template <class T>
class IntrusivePtr {
public:
    IntrusivePtr() = default;
    IntrusivePtr(std::nullptr_t) {}
    // Adds a reference on top of any the caller holds, so a newly created object belongs in
    // adopt() instead, or the creator's reference would never be released.
    IntrusivePtr(T* object) : m_ptr(object)
    {
        if (m_ptr)
            m_ptr->retain();
    }
    IntrusivePtr(const IntrusivePtr& other) : IntrusivePtr(other.m_ptr) {}
    IntrusivePtr(IntrusivePtr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    IntrusivePtr(const IntrusivePtr<U>& other) : IntrusivePtr(other.get()) {}
    // Takes the reference over without touching the count; the source is left null.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    IntrusivePtr(IntrusivePtr<U>&& other) noexcept : m_ptr(other.detach()) {}
    ~IntrusivePtr()
    {
        if (m_ptr)
            m_ptr->release();
    }

    // The by-value parameter is already a copy or a moved-in pointer, so swapping is enough: the
    // old object is released when the parameter dies. Self-assignment is harmless, as the copy
    // holds its own reference.
    IntrusivePtr& operator=(IntrusivePtr other) noexcept
    {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }

    // Takes over a reference the caller already owns.
    static IntrusivePtr adopt(T* object)
    {
        IntrusivePtr p;
        p.m_ptr = object;
        return p;
    }
    // Gives up ownership without releasing.
    T* detach() { return std::exchange(m_ptr, nullptr); }
    // The new object is retained before the old one is released, so resetting to the object
    // already held keeps it alive.
    void reset(T* object = nullptr) { *this = IntrusivePtr(object); }

    [[nodiscard]] T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    // Lends the raw pointer without a reference; it is valid only while some owner remains.
    operator T*() const { return m_ptr; }

private:
    T* m_ptr = nullptr;
};

template <class T, class... Args>
IntrusivePtr<T> make_intrusive(Args&&... args)
{
    return IntrusivePtr<T>::adopt(new T(std::forward<Args>(args)...));
}

template <class T, class U>
IntrusivePtr<T> dynamic_pointer_cast(const IntrusivePtr<U>& p)
{
    // A failed cast gives an empty pointer. On success the result holds its own reference and p
    // keeps its one.
    return IntrusivePtr<T>(dynamic_cast<T*>(p.get()));
}

template <class T, class U>
IntrusivePtr<T> static_pointer_cast(const IntrusivePtr<U>& p)
{
    return IntrusivePtr<T>(static_cast<T*>(p.get()));
}

// Two-step creation: construct, then init(args...); none if init fails.
template <class T, class... Args>
IntrusivePtr<T> create(Args&&... args)
{
    // T must be default-constructible. When init fails, this local pointer releases the half-built
    // object on return.
    auto object = make_intrusive<T>();
    if (!object->init(std::forward<Args>(args)...))
        return nullptr;
    return object;
}

} // namespace engine

template <class T>
struct std::hash<engine::IntrusivePtr<T>> {
    // Hashes the address, not the contents, so pointers sharing an object hash alike.
    size_t operator()(const engine::IntrusivePtr<T>& p) const noexcept { return std::hash<T*>()(p.get()); }
};
