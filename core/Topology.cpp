// Topology and derived data of the model (work in progress).
#include "core/Model.h"

void ModelFace::ComputeNormal() {}
double ModelFace::GetArea() const { return 0.0; }
void ModelFace::ComputeCenter() {}
void ModelEdge::ComputeGeometry() {}
// Yields null for every corner, as GetNextOutlineCorner does, so a caller walking an outline must
// test the result before following it.
ModelHalfEdge* ModelHalfEdge::GetPrevOutlineCorner() const { return nullptr; }
ModelHalfEdge* ModelHalfEdge::GetNextOutlineCorner() const { return nullptr; }
void ModelHalfEdge::ReplaceInEdge(ModelHalfEdge*, ModelHalfEdge*) {}
void ModelObject::BuildEdges() {}
// Returns false whichever edge is passed and leaves the faces as they were.
bool ModelObject::MergeFacesAcrossEdge(ModelEdge*) { return false; }
void ModelObject::RebuildVertexCornerLists() {}
void Model3D::UpdateEdgeGeometry() {}
void Model3D::ComputeBounds() {}
void Model3D::ComputeCornerShades() {}
// The flag has no effect on the result: the count is 0 either way.
size_t Model3D::GetFaceCount(bool) const { return 0; }
// Null for every name, so test the result before use.
Material* Model3D::FindMaterialByName(const std::string&) const { return nullptr; }
void Model3D::ResetEdgeAttributes() {}
void Model3D::ResetFlapAngles() {}
void Model3D::FlipTexture(char) {}
void Model3D::SetTextureCoordsFromDevelopment(bool) {}
void Model3D::FlipFaces(bool) {}
void Model3D::Mirror(char) {}
void Model3D::RebuildVertexCornerLists() {}
