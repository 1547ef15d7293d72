// A place where a layout keeps what it computed for one part of the model.
//
// The model never looks inside a slot: it only drops the content when the part changes and
// copies slots empty. A layout fills its slot during queries that are logically read-only (a
// height, a paint), which is why Get is const; the document must therefore be used by one
// thread at a time. A slot holds one type at a time: asking for another type replaces it.
#pragma once

#include <memory>

class LayoutSlot {
public:
    LayoutSlot() = default;
    LayoutSlot(const LayoutSlot&) {} // copies start empty
    LayoutSlot(LayoutSlot&&) noexcept = default;
    LayoutSlot& operator=(const LayoutSlot& other) {
        if (this != &other) content_.reset();
        return *this;
    }
    LayoutSlot& operator=(LayoutSlot&&) noexcept = default;

    // The content as a T, made with T's default constructor when the slot is empty or holds
    // another type. The reference stays valid until Clear or the next Get of another type.
    template <class T> T& Get() const {
        if (!content_ || content_->tag != Tag<T>()) content_ = std::make_unique<Holder<T>>();
        return static_cast<Holder<T>&>(*content_).value;
    }
    bool IsEmpty() const { return content_ == nullptr; }
    void Clear() { content_.reset(); }

private:
    struct Content {
        explicit Content(const void* t) : tag(t) {}
        virtual ~Content() = default;
        const void* tag;
    };
    template <class T> struct Holder final : Content {
        Holder() : Content(Tag<T>()) {}
        T value{};
    };
    template <class T> static const void* Tag() {
        static const char tag = 0;
        return &tag;
    }

    mutable std::unique_ptr<Content> content_;
};
