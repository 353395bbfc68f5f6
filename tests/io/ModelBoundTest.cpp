// Every model reader refuses a file with a coordinate beyond the model bound,
// and reads the same file with an ordinary coordinate.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "BinaryBuilder.h"
#include "ImportTestUtil.h"
#include "SixKsWriter.h"
#include "core/base/Geometry.h"
#include "io/Loader3DS.h"
#include "io/Loader6KS.h"
#include "io/LoaderDAE.h"
#include "io/LoaderKML.h"
#include "io/LoaderLWO.h"
#include "io/LoaderMQO.h"
#include "io/LoaderSTL.h"

namespace {

using imptest::Bytes;

// Seventeen significant digits bring a double back unchanged when it is parsed, so the text
// formats carry exactly the value under test. The longest such output, sign and exponent included,
// has 24 characters and fits the buffer.
std::string Text(double x) {
    char s[40];
    std::snprintf(s, sizeof s, "%.17g", x);
    return s;
}

// One triangle, its first vertex at (x, 0, 0), in each form.
std::string Triangle3DS(double x) {
    // A 3DS chunk length counts its own header, two bytes of id and four of length, hence the 6.
    // Content is built from the inside out because each length needs the finished bytes below it:
    // 38 bytes of vertices and 10 of faces become chunks of 44 and 16, so chunk 0x4100 states 66.
    auto chunk = [](uint16_t id, const std::string& content) {
        return Bytes().U16(id).U32(static_cast<uint32_t>(6 + content.size())).Raw(content).str();
    };
    Bytes v;
    v.U16(3).F32(static_cast<float>(x)).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1);
    const std::string faces = Bytes().U16(1).U16(0).U16(1).U16(2).U16(7).str();
    const std::string mesh = chunk(0x4110, v.str()) + chunk(0x4120, faces);
    const std::string object = chunk(0x4000, Bytes().Cstr("o").str() + chunk(0x4100, mesh));
    return chunk(0x4D4D, chunk(0x3D3D, object));
}

std::string TriangleLWO(double x) {
    // Unlike in 3DS, the size here leaves out the 8 bytes of id and size. IFF pads odd chunks to
    // an even length, and no padding is added here, so data must stay even: 2, 36 and 10 bytes
    // below. The explicit length in the SRFS string keeps its NUL, which a plain literal would
    // lose.
    auto chunk = [](const char* id, const std::string& data) {
        return Bytes(true).Raw(id).U32(static_cast<uint32_t>(data.size())).Raw(data).str();
    };
    Bytes p(true);
    p.F32(static_cast<float>(x)).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1);
    const std::string pols = Bytes(true).U16(3).U16(0).U16(1).U16(2).U16(1).str();
    const std::string chunks =
        chunk("SRFS", std::string("s\0", 2)) + chunk("PNTS", p.str()) + chunk("POLS", pols);
    // The FORM size also covers the four bytes of "LWOB", but not "FORM" or the size itself.
    return Bytes(true).Raw("FORM").U32(static_cast<uint32_t>(4 + chunks.size())).Raw("LWOB")
        .Raw(chunks).str();
}

std::string TriangleMQO(double x) {
    return "Metasequoia Document\nFormat Text Ver 1.0\n\nObject \"o\" {\n\tvertex 3 {\n\t\t" +
           Text(x) + " 0 0\n\t\t0 1 0\n\t\t0 0 1\n\t}\n\tface 1 {\n\t\t3 V(0 1 2)\n\t}\n}\nEof\n";
}

std::string TriangleSTLText(double x) {
    return "solid s\nfacet normal 0 0 1\nouter loop\nvertex " + Text(x) +
           " 0 0\nvertex 0 1 0\nvertex 0 0 1\nendloop\nendfacet\nendsolid s\n";
}

std::string TriangleSTLBinary(double x) {
    Bytes b;
    // A binary STL is an 80-byte header, a count and 50 bytes per facet, so this file has 134
    // bytes. The closing U16(0) completes the facet record.
    b.Raw(std::string(80, ' ')).U32(1).F32(0).F32(0).F32(1);
    b.F32(static_cast<float>(x)).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).U16(0);
    return b.str();
}

std::string Triangle6KS(double x) {
    sixks::Object o = sixks::Triangle();
    // Only x varies; y and z keep the stock triangle's 2 and 3. The writer stores doubles, so x is
    // not narrowed to float as in the 3DS, LWO and binary STL files.
    o.vertices[0] = {x, 2, 3};
    sixks::Scene s;
    s.version = -2;
    s.root.children = {sixks::ObjectBlock(o)};
    return sixks::Write(s);
}

// The vertex as written, or the unit vertex moved by the node's matrix.
std::string TriangleDAE(double x, bool moved) {
    // COLLADA matrices are written row by row, so the fourth number is the shift along x. When
    // moved, the first vertex is stored as 1 and lands at 1 + x: for 0.5 that is 1.5. The stored
    // positions are then all ordinary, and a reader that checked only those would miss the far
    // vertex.
    const std::string first = moved ? "1" : Text(x);
    const std::string matrix =
        moved ? "<matrix>1 0 0 " + Text(x) + " 0 1 0 0 0 0 1 0 0 0 0 1</matrix>" : "";
    return "<?xml version=\"1.0\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
           "<library_geometries><geometry id=\"g\"><mesh>"
           "<source id=\"p\"><float_array id=\"pa\" count=\"9\">" + first +
           " 0 0 0 1 0 0 0 1</float_array></source>"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
           "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
           "<p>0 1 2</p></triangles></mesh></geometry></library_geometries>"
           "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\">" + matrix +
           "<instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>"
           "</COLLADA>";
}

const char kKml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><Model><Link>"
    "<href>model.dae</href></Link></Model></Placemark></kml>";

TEST(ModelBoundTest, EveryReaderRefusesCoordinatesBeyondTheBound) {
    const struct {
        const char* name;  // the file read
        int (*entry)(const std::string&, PMdoc*);
        std::string (*make)(double);
        bool besideDae;  // the file names model.dae, written from TriangleDAE
    } readers[] = {
        {"m.3ds", Load3DS, Triangle3DS, false},
        {"m.lwo", LoadLWO, TriangleLWO, false},
        {"m.mqo", LoadMQO, TriangleMQO, false},
        {"m.stl", LoadSTLAscii, TriangleSTLText, false},
        {"m.stl", LoadSTLBinary, TriangleSTLBinary, false},
        {"m.6ks", Load6KS, Triangle6KS, false},
        {"m.dae", LoadDAE, [](double x) { return TriangleDAE(x, false); }, false},
        {"m.dae", LoadDAE, [](double x) { return TriangleDAE(x, true); }, false},
        {"m.kml", LoadKML, [](double) { return std::string(kKml); }, true},
    };
    // Well beyond the bound, yet finite even in single precision.
    const double far = 10 * kLargestModelCoordinate;
    // The ordinary value shows that a file's form is readable, so that a refusal of its far twin
    // comes from the coordinate alone. Both signs are tried because a comparison without the
    // absolute value would let -far through.
    const struct {
        double x;
        bool read;
    } values[] = {{0.5, true}, {far, false}, {-far, false}};
    for (const auto& r : readers) {
        for (const auto& v : values) {
            // The row number tells apart the entries that share m.stl or m.dae. It is worked out
            // from the address of r, so r must stay a reference into readers.
            SCOPED_TRACE(std::string(r.name) + " x=" + Text(v.x) + " row " +
                         std::to_string(&r - readers));
            fakes::PlatformGuard guard;
            fakes::ProgressGuard progress;
            imptest::TempDir dir;
            // The KML text is the same for each x; the coordinate reaches the reader only through
            // this second file, which must be in place before the entry function runs.
            if (r.besideDae) dir.Write("model.dae", TriangleDAE(v.x, false));
            const std::string path = dir.Write(r.name, r.make(v.x));
            auto doc = imptest::FreshDoc(path);
            const int status = r.entry(path, doc.get());
            if (v.read) {
                EXPECT_EQ(status, 0);
                // Status 0 alone would also pass for a reader that silently dropped the triangle.
                EXPECT_GE(imptest::FaceCount(*doc->model), 1u);
            } else {
                EXPECT_EQ(status, kImportFailed);
            }
        }
    }
}

}  // namespace
