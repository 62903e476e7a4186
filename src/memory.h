// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The memory of the hash tables: zero-filled, page-aligned and backed before
// use, and how much of it the system can give now.

#include <cstddef>
#include <cstdint>

// What memory_available returns where the system does not say.
constexpr uint64_t MEMORY_UNKNOWN = ~uint64_t{0};

// Returns the bytes the system can give the process now without taking them
// from someone: its available memory, or what its control group's limit
// leaves when that is less; MEMORY_UNKNOWN where the system does not say.
uint64_t memory_available();

// Returns `bytes` of zero-filled memory with every page backed now, on 2 MiB
// pages from 1 MiB on, or null when the system has none to give or (above
// 1 MiB) more than memory_available is asked for.
void *memory_map_zeroed(size_t bytes);

// Releases what memory_map_zeroed returned for the same `bytes`.
void memory_unmap(void *memory, size_t bytes);
