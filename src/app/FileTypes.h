#pragma once

// The three file types the program offers and accepts.
namespace FileTypes {
void _Initialize();
} // namespace FileTypes
