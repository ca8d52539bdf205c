// One owned operating-system handle, closed when its holder goes. The traits say what a handle
// is and how it ends:
//     struct Traits {
//         using Type = ...;                      // the handle type
//         static constexpr Type None = ...;      // what an empty holder keeps
//         static bool IsValid(Type handle);      // false for every "no handle" value
//         static void Close(Type handle);        // called for valid handles only
//     };
#pragma once

#include <utility>

namespace QRVNativeInternal {

template <typename Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() = default;
    explicit UniqueHandle(Type handle) : Handle(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : Handle(std::exchange(other.Handle, Traits::None)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            Handle = std::exchange(other.Handle, Traits::None);
        }
        return *this;
    }

    Type Get() const { return Handle; }
    bool Valid() const { return Traits::IsValid(Handle); }
    explicit operator bool() const { return Valid(); }
    // Closes what is held; the holder is empty afterwards.
    void Reset() {
        if (Valid()) Traits::Close(Handle);
        Handle = Traits::None;
    }

private:
    Type Handle = Traits::None;
};

}  // namespace QRVNativeInternal
