#pragma once
// Line records of a 6KS scene: the cut lines and quad diagonals the file marks
// on its triangles. The importer fills the program-wide list; the open-file
// operation applies it once the topology is built.
#include <cstdint>
#include <vector>

class Model3D;
class ModelObject;

struct Edge6KS {
    int32_t indexA = 0;  // vertex indices in the object
    int32_t indexB = 0;
    int32_t kind = 0;               // line kind; 2 and above mark a cut
    uint8_t diagonal = 0;           // the side is the diagonal of a quad split in two
    ModelObject* object = nullptr;  // null for discarded objects
    double pointA[3] = {};          // end points as read
    double pointB[3] = {};
};

// The program-wide list, in file order.
std::vector<Edge6KS>& LineRecords();

// Deletes every line record.
void ClearLineRecords();

// Marks the edges named by cut records as cut and merges the two triangles of
// every diagonal record into one quadrilateral, then rebuilds the vertices'
// corner lists. The records are cleared afterwards: they name objects that a
// later model may reuse the addresses of.
void ApplyLineRecords(Model3D* model);
