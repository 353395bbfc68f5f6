/*
 * Keeps display-list names in one vector per primitive type and finds them again by their
 * parameters. DrawCone looks up its radius and height first: a hit just calls the list, a miss
 * registers a new name and then fills it.
 */
#include "views/gl/GluCache.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

namespace {

struct CacheNode {
    unsigned list;
    int n;
    std::unique_ptr<double[]> params;
};

// Newest first, as the lists were linked.
std::vector<CacheNode>& Cache(int type) {
    static std::vector<CacheNode> table[kGluTypeCount];
    return table[type];
}

}  // namespace

bool SameCacheParams(const double* a, const double* b, int n) {
    for (int i = 0; i < n; ++i) {
        // No tolerance: 0.1 + 0.2 and 0.3 count as different, and a NaN matches nothing, itself
        // included.
        if (a[i] != b[i]) return false;
    }
    return true;
}

unsigned NewCachedList(int type, std::unique_ptr<double[]> params, int n) {
    // With a type out of range, params is freed on return and no list name is used up.
    if (type < 0 || type >= kGluTypeCount) return 0;
    const unsigned list = glGenLists(1);
    auto& c = Cache(type);
    c.insert(c.begin(), CacheNode{list, n, std::move(params)});
    return list;
}

unsigned FindCachedList(int type, const double* params, int n) {
    if (type < 0 || type >= kGluTypeCount) return 0;
    for (const CacheNode& node : Cache(type)) {
        // Lengths are compared first, so that neither array is read past its end.
        if (node.n == n && SameCacheParams(node.params.get(), params, n)) return node.list;
    }
    return 0;
}

int CachedListCount(int type) {
    return type >= 0 && type < kGluTypeCount ? static_cast<int>(Cache(type).size()) : 0;
}

void DrawCone(double radius, double height) {
    const double p[2] = {radius, height};
    if (const unsigned list = FindCachedList(kGluCone, p, 2)) {
        glCallList(list);
        return;
    }
    auto params = std::make_unique<double[]>(2);
    params[0] = radius;
    params[1] = height;
    const unsigned list = NewCachedList(kGluCone, std::move(params), 2);
    GLUquadric* q = gluNewQuadric();
    gluQuadricDrawStyle(q, GLU_FILL);
    gluQuadricNormals(q, GLU_SMOOTH);
    // Draws while compiling, so the first call shows the cone too.
    glNewList(list, GL_COMPILE_AND_EXECUTE);
    gluCylinder(q, radius, 0.0, height, 15, 10);
    glEndList();
    gluDeleteQuadric(q);
}
