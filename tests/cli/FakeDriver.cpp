// A stand-in Vulkan driver that needs a gigabyte of address space to be mapped at all: what a
// real driver, with its compiler behind it, is to a process short of address space.
#include <cstddef>

__attribute__((visibility("default"))) char QrvFakeDriverSpace[std::size_t(1) << 30];
