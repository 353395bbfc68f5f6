#pragma once
// Writes scene files in the 6KS layout for the reader's tests: a group tree
// with transforms, objects with vertices, line records, faces, materials with
// embedded images, and the scene's name table. "Old" versions (below -4)
// carry their extra counted runs.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BinaryBuilder.h"

namespace sixks {

struct Line {
    int32_t a, b, flags;
};
struct Face {
    int32_t i[3];
    int32_t material = 0;
    bool hasUV = false;
    double uv[3][2] = {};
};
struct Material {
    double ambient[3] = {0.1, 0.2, 0.3};
    double diffuse[3] = {0.4, 0.5, 0.6};
    int32_t width = 0, height = 0;  // an embedded image when either is set
    std::vector<uint8_t> rgb;       // width x height x 3
};
struct Matrix {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
struct Object {
    int32_t header = 0;  // low 16 bits - 2 give the name number
    Matrix matrix;
    std::vector<std::array<double, 3>> vertices;
    std::vector<Line> lines;
    std::vector<Face> faces;
    std::vector<Material> materials;
};
struct Block;
struct Group {
    int32_t header = 0;
    Matrix matrix;
    std::vector<Block> children;
};
struct Block {
    int32_t type = 4;  // 1 or 3 transform, 2 group, 4 object, 6 discarded object
    Object object;
    Group group;
};
struct Scene {
    int32_t version = -2;  // 0: no version word
    Group root;
    int32_t mirror = 1;
    int32_t namesFlag = 0;  // odd: the name table follows
    int32_t records = 1;    // entries of the record list
    int32_t nameTableK = 0;
    std::vector<std::string> names;
};

class Writer {
  public:
    explicit Writer(const Scene& s) : s_(s) {}

    std::string Write() {
        if (s_.version != 0) b_.I32(s_.version);
        b_.I32(5);  // first word of the scene; also a version-0 file's first int
        WriteGroup(s_.root);
        b_.Zeros(64);
        b_.I32(s_.mirror);
        if (s_.version < -1) b_.I32(0).I32(s_.namesFlag);
        Run();
        if (s_.version < -1) {
            b_.I32(s_.records);
            for (int i = 0; i < s_.records; ++i) {
                b_.Zeros(20 + 164);
                Run();
            }
            if (s_.namesFlag > 0 && s_.namesFlag % 2) WriteNames();
        }
        return b_.str();
    }

  private:
    bool Old() const { return s_.version < -4; }
    // The counted run of old files.
    void Run() {
        if (Old()) b_.I32(3).Raw("run");
    }
    void Header(int32_t header, const Matrix& m) {
        b_.I32(header);
        for (double d : m.m) b_.F64(d);
        Run();
    }
    void WriteGroup(const Group& g) {
        Header(g.header, g.matrix);
        b_.I32(static_cast<int32_t>(g.children.size()));
        for (const Block& c : g.children) WriteBlock(c);
        Run();
    }
    void WriteBlock(const Block& k) {
        b_.I32(k.type);
        if (k.type == 1 || k.type == 3) Header(k.group.header, k.group.matrix);
        if (k.type == 2) WriteGroup(k.group);
        if (k.type == 4 || k.type == 6) WriteObject(k.object);
        if (k.type == 6) {
            b_.Zeros(8);
            b_.I32(1).I32(1).Zeros(20).Zeros(4);
            b_.I32(1).Zeros(24);
            b_.I32(1).Zeros(80);
            for (double d : Matrix().m) b_.F64(d);
            b_.Zeros(4);
            Run();
        }
    }
    void WriteObject(const Object& o) {
        Header(o.header, o.matrix);
        b_.Zeros(4).I32(0).Zeros(8);
        b_.I32(static_cast<int32_t>(o.vertices.size()));
        for (const auto& v : o.vertices) {
            b_.I32(0).F64(v[0]).F64(v[1]).F64(v[2]).Zeros(52);
            Run();
        }
        b_.I32(static_cast<int32_t>(o.lines.size()));
        for (const Line& l : o.lines) {
            b_.Zeros(4).I32(l.a).I32(l.b).Zeros(24).I32(0).I32(l.flags).Zeros(4).I32(0);
            if (s_.version < 0) b_.Zeros(4);
            Run();
        }
        b_.I32(static_cast<int32_t>(o.faces.size()));
        for (const Face& f : o.faces) {
            b_.I32(0).I32(f.i[0]).I32(f.i[1]).I32(f.i[2]).Zeros(12).I32(f.material);
            b_.I32(f.hasUV ? 1 : 0);
            if (f.hasUV)
                for (const auto& p : f.uv) b_.F64(p[0]).F64(p[1]);
            b_.I32(0);
            Run();
        }
        b_.I32(static_cast<int32_t>(o.materials.size()));
        for (const Material& m : o.materials) {
            b_.I32(0);
            for (double d : m.ambient) b_.F64(d);
            for (double d : m.diffuse) b_.F64(d);
            b_.F64(0).F64(0).F64(0).F64(0).Zeros(8);
            const bool image = m.width != 0 || m.height != 0;
            b_.I32(image ? 1 : 0);
            if (image) {
                b_.I32(0).I32(0).I32(m.width).I32(m.height);
                // Only the pixels given: tests write images that claim more.
                for (size_t p = 0; p < m.rgb.size() / 3; ++p)
                    b_.U8(0).U8(m.rgb[p * 3]).U8(m.rgb[p * 3 + 1]).U8(m.rgb[p * 3 + 2]);
            }
            Run();
        }
        b_.I32(1).Zeros(8);
        Run();
        b_.I32(2).Zeros(8);
        b_.I32(1).Zeros(4);
        b_.Zeros(4);
        Run();
    }
    void WriteNames() {
        const int32_t n = static_cast<int32_t>(s_.names.size());
        b_.I32(0).I32(s_.nameTableK).I32(n).I32(s_.nameTableK ? 16 : n * 256);
        if (s_.nameTableK) {
            b_.Zeros(16);
            return;
        }
        for (const std::string& name : s_.names) {
            std::string entry(256, '\0');
            entry[0] = static_cast<char>(name.size());
            entry.replace(1, name.size(), name);
            b_.Raw(entry);
        }
    }

    const Scene& s_;
    imptest::Bytes b_{true};
};

inline std::string Write(const Scene& s) {
    return Writer(s).Write();
}

// One object with a triangle and a material, under the identity.
inline Object Triangle(int32_t header = 0) {
    Object o;
    o.header = header;
    o.vertices = {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}};
    Face f{{0, 1, 2}};
    f.hasUV = true;
    f.uv[0][0] = 0.2;
    f.uv[0][1] = 0.3;
    o.faces = {f};
    o.materials = {Material()};
    return o;
}

inline Block ObjectBlock(const Object& o, int32_t type = 4) {
    Block b;
    b.type = type;
    b.object = o;
    return b;
}

}  // namespace sixks
