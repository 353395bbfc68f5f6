#include "io/LoaderOBJ.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/Geometry.h"
#include "core/document/Document.h"
#include "core/base/FileUtil.h"
#include "core/model/Material.h"
#include "core/model/Model.h"
#include "io/ImportFrame.h"
#include "io/LoaderMTL.h"
#include "platform/Messages.h"
#include "platform/Services.h"

namespace {

// Faces with bad vertex numbers are reported one line each up to this many;
// the rest only as a count.
constexpr int kMaxFaceMessages = 20;

// Where the least rotation of the cyclic sequence number(0..n-1) starts (the
// first such place), in O(n): the same for every rotation of one sequence.
template <class Number>
size_t LeastRotation(size_t n, Number number) {
    size_t i = 0, j = 1, k = 0;
    while (i < n && j < n && k < n) {
        // i, j and k stay below n: one subtraction wraps.
        const size_t ik = i + k, jk = j + k;
        const int64_t a = number(ik < n ? ik : ik - n), b = number(jk < n ? jk : jk - n);
        if (a == b) {
            ++k;
            continue;
        }
        if (a > b) i += k + 1;
        else j += k + 1;
        if (i == j) ++j;
        k = 0;
    }
    return std::min(i, j);
}

// Faces by their vertex numbers in turn from any corner: open addressing
// over (hash, face index) words, a few bytes a face.
class FaceTable {
  public:
    size_t Used() const { return used_; }

    // The first slot of `hash`'s run, growing the table first when the next
    // face would fill it past half.
    size_t Start(uint32_t hash) {
        if (slots_.empty()) slots_.assign(kInitial, 0);
        if (2 * (used_ + 1) > slots_.size()) Grow();
        return hash & (slots_.size() - 1);
    }
    size_t Next(size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
    bool Empty(size_t slot) const { return slots_[slot] == 0; }
    // The face index in a full slot whose hash is `hash`, else kNone.
    size_t FaceAt(size_t slot, uint32_t hash) const {
        const uint64_t word = slots_[slot];
        if (static_cast<uint32_t>(word >> 32) != hash) return kNone;
        return static_cast<size_t>(static_cast<uint32_t>(word)) - 1;
    }
    // Fills an empty slot found by Start and Next, with no call of Start since.
    void Put(size_t slot, uint32_t hash, size_t face) {
        slots_[slot] = (uint64_t{hash} << 32) | (static_cast<uint64_t>(face) + 1);
        ++used_;
    }

    static constexpr size_t kNone = ~size_t{0};
    // Face indices are kept in 32 bits (0 marks an empty slot).
    static constexpr size_t kMaxFaces = UINT32_MAX - 1;

  private:
    void Grow() {
        std::vector<uint64_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (uint64_t word : old) {
            if (!word) continue;
            size_t slot = static_cast<size_t>(word >> 32) & mask;
            while (slots_[slot]) slot = (slot + 1) & mask;
            slots_[slot] = word;
        }
    }

    static constexpr size_t kInitial = 16;
    std::vector<uint64_t> slots_;
    size_t used_ = 0;
};

// The faces of one object so far, in one table for each block of vertex
// numbers, by the least number a face names. Faces come mostly in the order
// of their vertices, so the tables a face looks at are those of the faces
// just read, still in the cache; one table for all would cost a memory
// access for every face of a large model. Faces whose least number is not
// read yet have a table of their own.
class ObjectFaces {
  public:
    // Empties the tables, giving back their memory.
    void Clear() {
        for (size_t b : touched_) blocks_[b] = FaceTable();
        touched_.clear();
        later_ = FaceTable();
    }

    // The table for faces whose least vertex number is `least`, with
    // `vertices` read so far.
    FaceTable& For(int64_t least, uint64_t vertices) {
        if (static_cast<uint64_t>(least) > vertices) return later_;
        const size_t b = static_cast<size_t>(least - 1) >> kBlockBits;
        if (b >= blocks_.size()) blocks_.resize(static_cast<size_t>(vertices >> kBlockBits) + 1);
        lastBlock_ = b;
        return blocks_[b];
    }
    FaceTable& Later() { return later_; }

    // Puts a face in the table For gave last, at a slot it found empty.
    void Put(FaceTable& table, size_t slot, uint32_t hash, size_t face) {
        if (&table != &later_ && table.Used() == 0) touched_.push_back(lastBlock_);
        table.Put(slot, hash, face);
    }

  private:
    static constexpr unsigned kBlockBits = 6;
    std::vector<FaceTable> blocks_;
    std::vector<size_t> touched_;  // blocks that hold faces
    size_t lastBlock_ = 0;
    FaceTable later_;
};

}  // namespace

// Working state of one read. Each object gets its own copy of a file vertex
// when one of its faces first names it, so a vertex number always means the
// file's vertex, whichever object is current and whenever the vertex was read.
struct LoaderOBJ::Read {
    io::ImportProgress progress;
    uint64_t size = 0;
    std::string_view text;

    std::vector<double> positions;                        // x, y, z of every "v", in file order
    std::vector<std::pair<double, double>> texturePairs;  // (u, 1 - v)
    bool textureSeen = false;

    ModelObject* current = nullptr;
    // A "g" or "o" read since the current object was made: its object is
    // made when a face comes, so that a group without faces costs nothing.
    bool groupPending = false;
    std::string_view pendingName;  // the rest of its line
    Material* currentMaterial = nullptr;
    std::unordered_map<std::string, Material*> materialsByName;  // first of each name
    bool materialsByNameValid = false;
    bool materialGiven = false;  // a face of this read took a material
    // The vertex and texture numbers of the face at hand, counted back
    // already.
    struct Numbers {
        int64_t vertex;
        int64_t texture;  // 0 when none
    };
    std::vector<Numbers> numbers;
    std::string joined;  // a statement continued over several lines

    // The current object's copy of file vertex i, valid while copyStamp[i]
    // equals stamp (each object that becomes current gets a new stamp).
    std::vector<ModelVertex*> copyOf;
    std::vector<uint32_t> copyStamp;
    uint32_t stamp = 0;

    // Corners whose vertex or texture number lies beyond what was read when
    // the face came; resolved once the whole file is read.
    struct Deferred {
        ModelFace* face;
        ModelHalfEdge* corner;
        uint64_t offset;  // of the face statement, for the message
        int64_t vertex;   // file vertex number, 0 when already set
        int64_t texture;  // texture pair number, 0 when none
    };
    std::vector<Deferred> deferred;
    // The file vertex number of each corner in `deferred` whose vertex is
    // still to come.
    std::unordered_map<const ModelHalfEdge*, int64_t> laterVertex;

    // The current object's faces, to find a face that repeats one of them.
    ObjectFaces objectFaces;
    std::vector<int64_t> earlierNumbers;  // of the face a probe compares with

    int skippedFaces = 0;

    // Faces left out while reading (no vertex, or fewer than three), and
    // what they named, so that the open can say what went as the clean-up
    // would have: the vertex copies only they used and the objects they
    // alone filled. namedStamp[i] equals stamp once the current object's
    // left-out faces named file vertex i (grown when a face is left out).
    long long droppedFaces = 0;
    std::vector<uint32_t> namedStamp;
    std::vector<std::pair<ModelObject*, uint32_t>> droppedNames;
    std::vector<ModelObject*> objectsWithDrops;
    uint64_t lineOffset = 0;  // line counting for messages, incremental
    uint64_t lineNumber = 1;

    uint64_t VertexCount() const { return positions.size() / 3; }
    size_t objectsBefore = 0;  // objects the model held before the read

    // In file order, with flag 1 and index 0, the copies of `obj` when they
    // are exactly the copies the current stamp finds (the object that was
    // current last, none of its copies dropped): one walk over the table
    // instead of sorting. Otherwise changes nothing and returns false.
    bool ListCopiesInFileOrder(ModelObject* obj) {
        if (obj != current || stamp == 0) return false;
        auto& verts = obj->vertices;
        if (static_cast<size_t>(std::count(copyStamp.begin(), copyStamp.end(), stamp)) !=
            verts.size())
            return false;
        for (auto& v : verts) v.release();  // each is in the table
        size_t k = 0;
        for (size_t i = 0; i < copyStamp.size(); ++i) {
            if (copyStamp[i] != stamp) continue;
            ModelVertex* v = copyOf[i];
            v->flag = 1;
            v->index = 0;
            verts[k++].reset(v);
        }
        return true;
    }

    void MakeCurrent(ModelObject* obj) {
        current = obj;
        objectFaces.Clear();
        if (++stamp == 0) {
            std::fill(copyStamp.begin(), copyStamp.end(), 0);
            std::fill(namedStamp.begin(), namedStamp.end(), 0);
            stamp = 1;
        }
    }

    // The object's copy of file vertex n (1-based, within range).
    ModelVertex* CopyFor(ModelObject* obj, int64_t n) {
        const size_t i = static_cast<size_t>(n - 1);
        if (copyStamp[i] == stamp) return copyOf[i];
        ModelVertex* v =
            obj->AddVertex(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
        v->index = static_cast<uint32_t>(i);  // file order, for the final sort
        copyOf[i] = v;
        copyStamp[i] = stamp;
        return v;
    }

    // Makes `obj`'s existing copies findable again after another object was current.
    void Reenter(ModelObject* obj) {
        MakeCurrent(obj);
        for (const auto& v : obj->vertices) {
            copyOf[v->index] = v.get();
            copyStamp[v->index] = stamp;
        }
    }

    Material* FindMaterial(Model3D& model, const std::string& name) {
        if (!materialsByNameValid) {
            materialsByName.clear();
            for (const auto& m : model.materials) materialsByName.emplace(m->name, m.get());
            materialsByNameValid = true;
        }
        auto it = materialsByName.find(name);
        return it == materialsByName.end() ? nullptr : it->second;
    }

    // The hash of the vertex numbers at hand in turn from `start`.
    uint32_t NumbersHash(size_t start) const {
        const size_t n = numbers.size();
        uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
        for (size_t k = 0, at = start; k < n; ++k, at = at + 1 < n ? at + 1 : 0) {
            h ^= static_cast<uint64_t>(numbers[at].vertex);
            h *= 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        return static_cast<uint32_t>(h ^ (h >> 29));
    }

    // Whether `face` has the vertex numbers at hand, in the same turn, with
    // `start` their least rotation.
    bool SameFace(const ModelFace& face, size_t start) {
        const size_t n = numbers.size();
        if (face.corners.size() != n) return false;
        earlierNumbers.clear();
        for (const auto& c : face.corners)
            earlierNumbers.push_back(c->vertex ? int64_t{c->vertex->index} + 1
                                               : laterVertex.at(c.get()));
        const size_t from =
            LeastRotation(n, [&](size_t k) { return earlierNumbers[k]; });
        for (size_t k = 0; k < n; ++k) {
            const size_t a = from + k < n ? from + k : from + k - n;
            const size_t b = start + k < n ? start + k : start + k - n;
            if (earlierNumbers[a] != numbers[b].vertex) return false;
        }
        return true;
    }

    // Whether the numbers at hand, their least rotation at `start` and their
    // hash `hash`, make a face of `table`; else `slot` receives the empty
    // slot where they go.
    bool FindFace(FaceTable& table, size_t start, uint32_t hash, size_t* slot) {
        const auto& faces = current->faces;
        size_t at = table.Start(hash);
        for (; !table.Empty(at); at = table.Next(at)) {
            const size_t earlier = table.FaceAt(at, hash);
            if (earlier < faces.size() && SameFace(*faces[earlier], start)) return true;
        }
        *slot = at;
        return false;
    }

    // Whether the face at hand repeats an earlier face of the current object
    // (the same vertices in the same turn, from any corner; the other turn
    // is the back of a double-sided face). When not, it is noted as the
    // face about to be appended.
    bool RepeatsAFace() {
        const size_t index = current->faces.size();
        if (index >= FaceTable::kMaxFaces) return false;
        // The least number, when it comes once, starts the least rotation.
        size_t start = 0;
        bool once = true;
        for (size_t k = 1; k < numbers.size(); ++k) {
            if (numbers[k].vertex < numbers[start].vertex) {
                start = k;
                once = true;
            } else if (numbers[k].vertex == numbers[start].vertex) {
                once = false;
            }
        }
        if (!once)
            start = LeastRotation(numbers.size(), [&](size_t k) { return numbers[k].vertex; });
        const uint32_t hash = NumbersHash(start);
        FaceTable& table = objectFaces.For(numbers[start].vertex, VertexCount());
        FaceTable& later = objectFaces.Later();
        size_t slot = 0;
        // A face noted before its least vertex was read is in the table of
        // such faces.
        if (&table != &later && later.Used() > 0 && FindFace(later, start, hash, &slot))
            return true;
        if (FindFace(table, start, hash, &slot)) return true;
        objectFaces.Put(table, slot, hash, index);
        return false;
    }

    // Leaves out the face whose numbers are at hand (none is made for it).
    void DropFace() {
        ++droppedFaces;
        if (objectsWithDrops.empty() || objectsWithDrops.back() != current)
            objectsWithDrops.push_back(current);
        if (namedStamp.size() < VertexCount()) namedStamp.resize(VertexCount(), 0);
        for (const Numbers& c : numbers) {
            if (static_cast<uint64_t>(c.vertex) > VertexCount()) continue;
            const size_t i = static_cast<size_t>(c.vertex - 1);
            if (namedStamp[i] == stamp) continue;
            namedStamp[i] = stamp;
            droppedNames.emplace_back(current, static_cast<uint32_t>(i));
        }
    }

    // Notes a face left out after the read; its corners' copies still hold
    // their file numbers.
    void NoteDroppedFace(const ModelFace& face) {
        ++droppedFaces;
        objectsWithDrops.push_back(face.object);
        for (const auto& c : face.corners)
            if (c->vertex) droppedNames.emplace_back(face.object, c->vertex->index);
    }

    // The counts of the message: every face left out; the vertices they
    // named that no remaining face of their object uses; the objects they
    // alone filled. Before the copies lose their file numbers.
    std::array<long long, 3> RemovedCounts() {
        long long vertices = 0;
        std::sort(droppedNames.begin(), droppedNames.end());
        droppedNames.erase(std::unique(droppedNames.begin(), droppedNames.end()),
                           droppedNames.end());
        std::vector<uint8_t> used;
        for (size_t k = 0; k < droppedNames.size();) {
            ModelObject* obj = droppedNames[k].first;
            if (used.empty()) used.assign(VertexCount(), 0);
            auto mark = [&](uint8_t value) {
                for (const auto& f : obj->faces)
                    for (const auto& c : f->corners) used[c->vertex->index] = value;
            };
            mark(1);
            for (; k < droppedNames.size() && droppedNames[k].first == obj; ++k)
                vertices += used[droppedNames[k].second] == 0;
            mark(0);
        }
        std::sort(objectsWithDrops.begin(), objectsWithDrops.end());
        objectsWithDrops.erase(std::unique(objectsWithDrops.begin(), objectsWithDrops.end()),
                               objectsWithDrops.end());
        long long objects = 0;
        for (const ModelObject* obj : objectsWithDrops) objects += obj->faces.empty();
        return {vertices, droppedFaces, objects};
    }

    // A backslash that ends a line (blanks may follow it) continues the
    // statement on the next one (CAD programs break long statements so); at
    // the end of the text it only ends the statement. True when only blanks
    // stand between `pos` and the line end or the end of the text.
    bool LineEndsAfter(uint64_t pos) const {
        while (pos < text.size() && text[pos] != '\n' && io::IsSpace(text[pos])) ++pos;
        return pos >= text.size() || text[pos] == '\n';
    }

    // Whether `word`, just read, is a backslash that ends its line: no value
    // of a "v" or "vt", which goes on on the next line.
    bool ContinuesLine(std::string_view word, const io::TextReader& in) const {
        return word.size() == 1 && word[0] == '\\' && LineEndsAfter(in.Tell());
    }

    // The length of `line` before a backslash that ends it, else npos.
    static size_t BeforeEndingBackslash(std::string_view line) {
        size_t end = line.size();
        while (end > 0 && io::IsSpace(line[end - 1])) --end;
        return end > 0 && line[end - 1] == '\\' ? end - 1 : std::string_view::npos;
    }

    // The rest of a line, just read, with the lines it goes on on, joined in
    // `joined` with a blank for each backslash; a backslash that ends the
    // text is left out.
    std::string_view WithContinuations(io::TextReader& in, std::string_view line) {
        if (line.empty() || (line.back() != '\\' && !io::IsSpace(line.back()))) return line;
        size_t cut = BeforeEndingBackslash(line);
        if (cut == std::string_view::npos) return line;
        joined.clear();
        while (cut != std::string_view::npos) {
            joined.append(line.data(), cut);
            if (in.Tell() == 0 || text[in.Tell() - 1] != '\n') return joined;  // end of the text
            joined += ' ';
            line = in.RestOfLine();
            cut = BeforeEndingBackslash(line);
        }
        joined.append(line.data(), line.size());
        return joined;
    }

    uint64_t LineAt(uint64_t offset) {
        if (offset < lineOffset) {
            lineOffset = 0;
            lineNumber = 1;
        }
        const uint64_t end = std::min<uint64_t>(offset, text.size());
        lineNumber += std::count(text.begin() + lineOffset, text.begin() + end, '\n');
        lineOffset = end;
        return lineNumber;
    }

    void ReportSkippedFace(const std::string& path, uint64_t offset, int64_t vertex) {
        if (++skippedFaces <= kMaxFaceMessages) {
            std::printf("%s:%llu: face skipped: vertex %lld is not in the file\n", path.c_str(),
                        static_cast<unsigned long long>(LineAt(offset)),
                        static_cast<long long>(vertex));
        }
    }
};

int LoadOBJ(const std::string& path, PMdoc* doc) {
    if (!doc || !doc->model) return kImportFailed;
    LoaderOBJ loader(path, doc->model.get());
    return loader.Load();
}

LoaderOBJ::LoaderOBJ(const std::string& path, Model3D* model) : path_(path), model_(model) {}

LoaderOBJ::~LoaderOBJ() = default;

int LoaderOBJ::Load() {
    if (!model_) return kImportFailed;
    const int64_t size = io::RegularFileSize(path_);
    if (size < 1) return kImportFailed;
    Read read;
    read.size = static_cast<uint64_t>(size);
    read.progress.Start();
    io::FileBytes file;
    try {
        if (!file.Load(path_)) return kImportFailed;
    } catch (const std::bad_alloc&) {
        return kImportFailed;
    }
    read.size = file.text().size();
    return Run(file.text(), read);
}

int LoaderOBJ::LoadFromText(std::string_view text) {
    if (!model_) return kImportFailed;
    Read read;
    read.size = text.size();
    return Run(text, read);
}

namespace {

// Puts the vertices in the order of their index words, as a sort would, in
// one pass over `slots` (null on entry and on return) when every index word
// is distinct and below the number of slots, and clears the index words;
// otherwise changes nothing and returns false.
bool PlaceInFileOrder(RecordList<ModelVertex>& verts,
                      std::vector<ModelVertex*>& slots) {
    size_t placed = 0;
    for (; placed < verts.size(); ++placed) {
        const uint32_t i = verts[placed]->index;
        if (i >= slots.size() || slots[i]) break;
        slots[i] = verts[placed].get();
    }
    if (placed < verts.size()) {
        for (size_t k = 0; k < placed; ++k) slots[verts[k]->index] = nullptr;
        return false;
    }
    for (auto& v : verts) v.release();  // owned by the slots until put back
    size_t k = 0;
    for (ModelVertex*& slot : slots) {
        if (!slot) continue;
        slot->index = 0;
        verts[k++].reset(slot);
        slot = nullptr;
    }
    return true;
}

// Removes the faces in `drop` from their objects (and so deletes them).
void RemoveFaces(Model3D& model, const std::unordered_set<ModelFace*>& drop) {
    if (drop.empty()) return;
    for (const auto& obj : model.objects) {
        std::erase_if(obj->faces, [&](const std::unique_ptr<ModelFace>& f) {
            return drop.count(f.get()) != 0;
        });
    }
}

}  // namespace

int LoaderOBJ::Run(std::string_view text, Read& r) {
    r.text = text;
    r.objectsBefore = model_->objects.size();
    int status = kImportOk;
    try {
        // The library of the same name beside the model is read first.
        const std::string sameName =
            io::FindNamedFile(path_, GetFileTitleFromPath(path_) + ".mtl", io::ModelText());
        const io::ModelText names(text);
        if (!sameName.empty()) LoadMaterialLibrary(sameName, model_);

        io::TextReader in(text);
        std::string_view word;
        auto nextValue = [&](std::string_view& value) {
            do {
                if (!in.NextWord(value)) return false;
            } while (r.ContinuesLine(value, in));
            return true;
        };
        while (status == kImportOk && in.NextWord(word)) {
            r.progress.Update(in.Tell(), r.size);
            const uint64_t statementStart = in.Tell() - word.size();
            if (word[0] == '#') {
                in.SkipLine();
            } else if (word == "v") {
                std::string_view x, y, z;
                if (!nextValue(x) || !nextValue(y) || !nextValue(z)) {
                    status = kImportFailed;
                    break;
                }
                if (r.VertexCount() >= UINT32_MAX) {
                    status = kImportFailed;
                    break;
                }
                const double p[3] = {io::ParseDouble(x), io::ParseDouble(y), io::ParseDouble(z)};
                // Beyond the model bound no paper model goes: the file is refused.
                if (!WithinModelBound(p[0]) || !WithinModelBound(p[1]) || !WithinModelBound(p[2])) {
                    status = kImportFailed;
                    break;
                }
                r.positions.insert(r.positions.end(), p, p + 3);
                r.copyOf.push_back(nullptr);
                r.copyStamp.push_back(0);
            } else if (word == "vt") {
                std::string_view u, v;
                if (!nextValue(u) || !nextValue(v)) {
                    status = kImportFailed;
                    break;
                }
                r.textureSeen = true;
                r.texturePairs.emplace_back(io::ParseDouble(u), 1.0 - io::ParseDouble(v));
            } else if (word == "f" || word == "fo") {
                if (!r.current || r.groupPending) {
                    ModelObject* obj = model_->AddObject();
                    if (r.pendingName.size() >= 2)
                        obj->name = io::ModelName(names, r.pendingName.substr(1));
                    r.groupPending = false;
                    r.pendingName = {};
                    r.MakeCurrent(obj);
                }

                // The numbers first (one walk over the line), then the
                // corners, as many as there are numbers.
                std::string_view rest = r.WithContinuations(in, in.RestOfLine());
                io::TextReader corners(rest);
                std::string_view tok;
                bool firstWord = true;

                // A face that names no vertex at all with one of its numbers,
                // or fewer than three vertices, goes before any record is
                // made for it: the clean-up would remove it anyway, and a
                // file of millions of them must not fill the memory first.
                r.numbers.clear();
                bool namesNoVertex = false;
                int64_t distinct[2] = {0, 0};
                bool threeVertices = false;
                while (corners.NextWord(tok)) {
                    if (firstWord) {
                        firstWord = false;
                        if (tok == "\\") {
                            // The corners stand on the next line.
                            rest = r.WithContinuations(in, in.RestOfLine());
                            corners = io::TextReader(rest);
                            continue;
                        }
                    }
                    size_t digits = 0;
                    const int written = io::ParseInt(tok, &digits);
                    int64_t n = written;
                    int64_t t = 0;
                    // No '/' among the sign and digits the number took.
                    const size_t slash = tok.find('/', digits);
                    if (slash != std::string_view::npos && slash + 1 < tok.size() &&
                        tok[slash + 1] != '/') {
                        t = io::ParseInt(tok.substr(slash + 1));
                        if (t < 0) t += static_cast<int64_t>(r.texturePairs.size()) + 1;
                    }
                    if (n < 0) n += static_cast<int64_t>(r.VertexCount()) + 1;
                    if (n < 1) {
                        // Names no vertex at all: the face goes, the read goes on.
                        r.ReportSkippedFace(path_, statementStart, written);
                        namesNoVertex = true;
                        break;
                    }
                    r.numbers.push_back({n, t});
                    if (threeVertices) continue;
                    if (!distinct[0] || n == distinct[0]) {
                        distinct[0] = n;
                    } else if (!distinct[1] || n == distinct[1]) {
                        distinct[1] = n;
                    } else {
                        threeVertices = true;
                    }
                }
                // A face repeated goes too (a file of one triangle over and
                // over must not fill the memory either).
                if (namesNoVertex || !threeVertices || r.RepeatsAFace()) {
                    r.DropFace();
                    continue;
                }

                ModelFace* face = r.current->AddFace();
                if (r.currentMaterial) {
                    face->material = r.currentMaterial->listIndex;
                    r.materialGiven = true;
                }
                face->corners.reserve(r.numbers.size());
                for (const Read::Numbers& c : r.numbers) {
                    const int64_t n = c.vertex;
                    const int64_t t = c.texture;
                    const bool vertexLater = static_cast<uint64_t>(n) > r.VertexCount();
                    ModelHalfEdge* corner =
                        face->AddCorner(vertexLater ? nullptr : r.CopyFor(r.current, n));
                    const bool textureLater = t > static_cast<int64_t>(r.texturePairs.size());
                    if (t >= 1 && !textureLater) {
                        corner->u = r.texturePairs[t - 1].first;
                        corner->v = r.texturePairs[t - 1].second;
                    }
                    if (vertexLater || textureLater) {
                        r.deferred.push_back({face, corner, statementStart, vertexLater ? n : 0,
                                              textureLater ? t : 0});
                        if (vertexLater) r.laterVertex.emplace(corner, n);
                    }
                }
            } else if (word == "g" || word == "o") {
                r.groupPending = true;
                r.pendingName = in.RestOfLine();
            } else if (word == "usemtl") {
                const std::string_view rest = in.RestOfLine();
                r.currentMaterial =
                    r.FindMaterial(*model_, io::ModelName(names, io::AfterSeparator(rest)));
            } else if (word == "mtllib") {
                const std::string_view rest = in.RestOfLine();
                // The new library replaces the materials; none is current until
                // the next "usemtl".
                r.currentMaterial = nullptr;
                r.materialsByNameValid = false;
                model_->materials.clear();
                const std::string lib = io::FindNamedFile(path_, io::AfterSeparator(rest), names);
                if (!lib.empty()) LoadMaterialLibrary(lib, model_);
            } else {
                in.SkipLine();
            }
        }
    } catch (const import_cancelled&) {
        status = kImportCancelled;
    } catch (const std::bad_alloc&) {
        status = kImportFailed;
    } catch (const import_exception&) {
        status = kImportFailed;
    }

    // Numbers that pointed forward: the file has been read as far as it goes.
    std::unordered_set<ModelFace*> drop;
    {
        ModelObject* entered = nullptr;
        for (const Read::Deferred& d : r.deferred) {
            if (drop.count(d.face)) continue;
            if (d.vertex) {
                if (status != kImportOk || static_cast<uint64_t>(d.vertex) > r.VertexCount()) {
                    if (status == kImportOk) {
                        r.ReportSkippedFace(path_, d.offset, d.vertex);
                        r.NoteDroppedFace(*d.face);
                    }
                    drop.insert(d.face);
                    continue;
                }
                if (d.face->object != entered) {
                    entered = d.face->object;
                    r.Reenter(entered);
                }
                d.corner->vertex = r.CopyFor(entered, d.vertex);
            }
            if (d.texture && static_cast<uint64_t>(d.texture) <= r.texturePairs.size()) {
                d.corner->u = r.texturePairs[d.texture - 1].first;
                d.corner->v = r.texturePairs[d.texture - 1].second;
            }
        }
        r.deferred.clear();
        r.laterVertex.clear();
        RemoveFaces(*model_, drop);
    }
    if (r.skippedFaces > kMaxFaceMessages) {
        std::printf("%s: %d more faces skipped\n", path_.c_str(),
                    r.skippedFaces - kMaxFaceMessages);
    }
    if (status != kImportOk) return status;

    try {
        const std::array<long long, 3> removed =
            r.droppedFaces > 0 ? r.RemovedCounts() : std::array<long long, 3>{};

        // Texture coordinates without a material: a default material for the
        // faces that have none.
        if (r.textureSeen && !r.currentMaterial) {
            auto m = std::make_unique<Material>();
            m->listIndex = static_cast<int>(model_->materials.size());
            const int index = m->listIndex;
            model_->materials.push_back(std::move(m));
            for (const auto& obj : model_->objects) {
                for (const auto& face : obj->faces) {
                    if (face->material == -1) face->material = index;
                }
            }
        }

        // Textures, looked up at their stored path, else by file name beside the model.
        const std::string& docPath =
            model_->owner && !model_->owner->path.empty() ? model_->owner->path : path_;
        for (const auto& m : model_->materials) {
            if (m->texturePath.empty()) continue;
            std::string file = m->texturePath;
            if (io::RegularFileSize(file) < 0) {
                file =
                    io::FindNamedFile(docPath, GetFileTitleFromPath(file) + GetFileExtension(file),
                                     io::ModelText());
            }
            if (!file.empty() && io::RegularFileSize(file) >= 0) m->LoadTextureFile(file, true);
        }

        r.progress.Building();

        // Each object keeps the copies its faces use, in file order.
        std::vector<ModelVertex*> slots;
        for (size_t k = 0; k < model_->objects.size(); ++k) {
            ModelObject* obj = model_->objects[k].get();
            const auto byFileOrder = [](const std::unique_ptr<ModelVertex>& a,
                                        const std::unique_ptr<ModelVertex>& b) {
                return a->index < b->index;
            };
            if (k >= r.objectsBefore && r.skippedFaces == 0 && r.ListCopiesInFileOrder(obj))
                continue;
            bool sorted = true;
            if (k >= r.objectsBefore && r.skippedFaces == 0) {
                // Every copy in an object of this read was made for a corner
                // of a face that stayed: no need to visit the corners. (The
                // order is checked in the same walk.)
                uint32_t last = 0;
                for (const auto& v : obj->vertices) {
                    v->flag = 1;
                    sorted = sorted && v->index >= last;
                    last = v->index;
                }
            } else {
                for (const auto& face : obj->faces) {
                    for (const auto& c : face->corners) c->vertex->flag = 1;
                }
                std::erase_if(obj->vertices,
                              [](const std::unique_ptr<ModelVertex>& v) { return v->flag == 0; });
                sorted = std::is_sorted(obj->vertices.begin(), obj->vertices.end(), byFileOrder);
            }
            bool indexCleared = false;
            if (!sorted) {
                // Many copies: placed by their numbers in one pass.
                const bool many = obj->vertices.size() >= r.VertexCount() / 8;
                if (many && slots.empty()) slots.resize(r.VertexCount(), nullptr);
                indexCleared = many && PlaceInFileOrder(obj->vertices, slots);
                if (!indexCleared)
                    std::sort(obj->vertices.begin(), obj->vertices.end(), byFileOrder);
            }
            if (!indexCleared)
                for (const auto& v : obj->vertices) v->index = 0;
        }
        // Only a material number given before a later library replaced the
        // list can be out of range (or one the model held before the read).
        if (r.materialGiven || r.objectsBefore > 0) ValidateImportedModel(*model_);
        // An object whose faces were all left out is empty.
        io::DropUnfilledObjects(*model_, r.objectsBefore);

        if (removed[1] > 0) {
            r.progress.Close();
            ShowCleanUpCounts(removed[0], removed[1], removed[2]);
        }
    } catch (const std::bad_alloc&) {
        return kImportFailed;
    }
    return kImportOk;
}
