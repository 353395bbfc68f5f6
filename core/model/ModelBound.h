#pragma once

class Model3D;

// Every vertex coordinate of the model is finite and within
// kLargestModelCoordinate: readers refuse a file whose model is not.
bool ModelWithinBound(const Model3D& model);
