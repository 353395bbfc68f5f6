#pragma once
// Display lists of GLU primitives, kept per primitive type and parameters so
// that equal shapes are compiled once (in the shared display-list space of the
// views' contexts; never freed).
#include <memory>

constexpr int kGluCone = 9;
constexpr int kGluTypeCount = 16;

// True when n < 1 or all n values are exactly equal.
bool SameCacheParams(const double* a, const double* b, int n);
// A new list name at the head of the type's cache; the cache owns params.
unsigned NewCachedList(int type, std::unique_ptr<double[]> params, int n);
// The list of the first entry of the type with equal parameters, else 0.
unsigned FindCachedList(int type, const double* params, int n);
// A cone along +z: the bottom radius, top radius 0 and the height, 15 slices,
// 10 stacks, smooth normals. Needs a current context.
void DrawCone(double radius, double height);
// Number of entries of a type (for tests).
int CachedListCount(int type);
