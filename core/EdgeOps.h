#pragma once
// Model-side edge operations behind the 3D view's edge tools: cut and
// avoid-cut designations, split marks, shortest edge paths and edge loops,
// the whole-model vertex transforms, and the model fingerprint of the older
// work file's edit lock.
#include <cstdint>
#include <string>

class Model3D;
class ModelObject;
class ModelVertex;
class ModelEdge;

// Numbers every vertex of the model (object order, list order, from 0) into
// its index word and returns "lock" followed by value, the face count, the
// corner count and the sum over faces k (from 1) and their corners of
// (start vertex number x k), all as 32-bit signed numbers; the sum wraps
// modulo 2^32 as it does where long is 32 bits wide.
std::string FormatLockFingerprint(Model3D& model, int32_t value);
