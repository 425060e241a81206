#pragma once
// The host's "AI" suites: the operations of the drawing application that the
// tool calls. Each returns a host code, 0 for success, unless it says it
// returns a value. What an operation hands back through a pointer argument is
// written into the caller's variable; the handles among it (documents, views,
// art, symbols, layers, hits, tools) are the host's, and the plug-in never
// frees them.
#include "shell/host_types.h"

// Plug-in option flag: the plug-in's globals survive an unload.
constexpr std::int32_t kPluginWantsGlobalsOption = 2;

// "AI Plugin Suite" version 3.
struct PluginSuite {
    // The plug-in's option flags, into *options.
    HostError (*GetPluginOptions)(PluginRef plugin, std::int32_t* options);
    // Replace the plug-in's option flags with options (the tool adds kPluginWantsGlobalsOption).
    HostError (*SetPluginOptions)(PluginRef plugin, std::int32_t options);
};

// "AI MdMemory Suite" version 1: acquired with the others; the tool calls
// none of its operations.
struct MdMemorySuite {
    void* reserved;
};

// "AI Real Math Suite" version 1. Angles are in radians, counter-clockwise.
struct RealMathSuite {
    // Returns the cosine of angle.
    float (*Cos)(float angle);
    // Returns the sine of angle.
    float (*Sin)(float angle);
    // Returns degrees × π / 180.
    float (*DegreeToRadian)(float degrees);
    // Returns the angle of the vector from a to b, counter-clockwise from the positive h axis.
    float (*PointAngle)(const HostPoint* a, const HostPoint* b);
    // Returns t × a + (1 - t) × b: t = 1 gives a, t = 0 gives b.
    float (*Interpolate)(float a, float b, float t);
    // The same for points, written into *result.
    void (*InterpolatePoint)(const HostPoint* a, const HostPoint* b, float t, HostPoint* result);
    // Append a translation by (tx, ty) to *matrix, in place: it applies after
    // everything the matrix already does.
    void (*MatrixConcatTranslate)(HostMatrix* matrix, float tx, float ty);
    // Append a scale by sx along h and sy along v, about the origin, to *matrix in place.
    void (*MatrixConcatScale)(HostMatrix* matrix, float sx, float sy);
    // Append a rotation by angle about the origin to *matrix, in place.
    void (*MatrixConcatRotate)(HostMatrix* matrix, float angle);
};

// "AI Art Suite" version 9.
constexpr std::int16_t kSymbolInstanceArtType = 13;

struct ArtSuite {
    // Delete an art object from its document; its handle is dead afterwards.
    HostError (*DisposeArt)(ArtHandle art);
    // The art's type, into *type; kSymbolInstanceArtType (13) is a symbol instance.
    HostError (*GetArtType)(ArtHandle art, std::int16_t* type);
    // The art's bounds in artwork coordinates, into *bounds.
    HostError (*GetArtBounds)(ArtHandle art, HostRect* bounds);
};

// "AI User Suite" version 5: numbers as text. Texts are length-prefixed: a
// length byte, then up to 255 characters.
struct UserSuite {
    // Write value with this many decimal places, as a length-prefixed text,
    // into the caller's 256-byte text.
    HostError (*RealToText)(float value, std::int16_t decimalPlaces, unsigned char* text);
    // Read the number that a length-prefixed text holds into *value; an error when it holds none.
    HostError (*TextToReal)(const unsigned char* text, float* value);
};

// "AI Undo Suite" version 4.
struct UndoSuite {
    // Close the changes made so far into one undoable step; the tool calls it at the end of a stroke.
    HostError (*SetUndoPoint)();
};

// "AI Random Suite" version 3.
struct RandomSuite {
    // Returns a uniform random number u, 0 ≤ u < 1 (there is no result code).
    float (*FloatRandom)();
};

// Paint order for new art: above all existing art.
constexpr std::int16_t kPlaceAboveAll = 5;

// "AI Symbol Suite" version 1.
struct SymbolSuite {
    // How many symbols the document holds, into *count.
    HostError (*CountSymbols)(std::int32_t* count, DocumentHandle document);
    // The document's symbol at 0-based index n (palette order), into *symbol;
    // an index with no symbol is an error.
    HostError (*GetNthSymbol)(std::int32_t n, SymbolHandle* symbol, DocumentHandle document);
    // Returns non-zero when the symbol can be used for new instances, 0 when it cannot (nullptr included).
    std::int32_t (*ValidateSymbol)(SymbolHandle symbol);
    // A new instance of the symbol whose bounds are centred on centre, placed by
    // paint order relative to prep (none: the whole artwork), into *art.
    HostError (*NewInstanceCenteredOnPoint)(SymbolHandle symbol, HostPoint centre, std::int16_t paintOrder,
                                            ArtHandle prep, ArtHandle* art);
    // The instance's transformation matrix, into *matrix.
    HostError (*GetInstanceMatrix)(ArtHandle instance, HostMatrix* matrix);
    // Give the instance the transformation *matrix; the host keeps its own copy.
    HostError (*SetInstanceMatrix)(ArtHandle instance, const HostMatrix* matrix);
    // Add the instance's artwork to the document as plain art, placed like a new
    // instance, into *expanded; the instance itself stays.
    HostError (*ExpandInstance)(ArtHandle instance, std::int16_t paintOrder, ArtHandle prep, ArtHandle* expanded);
};

// "AI Symbol Palette Suite" version 1.
struct SymbolPaletteSuite {
    // The symbol selected in the palette, into *symbol: nullptr when none is.
    HostError (*GetCurrentSymbol)(SymbolHandle* symbol);
};

// The first two reals of the document setup are the page size.
struct DocumentSetup {
    float width;
    float height;
};

// "AI Document Suite" version 7.
struct DocumentSuite {
    // The current document, into *document.
    HostError (*GetDocument)(DocumentHandle* document);
    // The current document's setup, into *setup; the tool reads the page size.
    HostError (*GetDocumentSetup)(DocumentSetup* setup);
};

// "AI Document View Suite" version 7.
struct DocumentViewSuite {
    // The current document's view number n (0: the first), into *view.
    HostError (*GetNthDocumentView)(std::int32_t n, ViewHandle* view);
    // The point of the artwork at the centre of the view, in artwork coordinates, into *centre.
    HostError (*GetDocumentViewCenter)(ViewHandle view, HostPoint* centre);
};

// What a hit test found; the tool reads the first three fields.
struct HitData {
    std::int32_t hit;     // non-zero: something was hit
    std::int16_t type;    // the part hit: 0 anchor point ... 6 intersection of two guides
    ArtHandle object;     // the art object hit
};

// "AI Hit Test Suite" version 1.
struct HitTestSuite {
    // Hit-test at point with the request code (0 to 11), art nullptr testing the
    // whole document; the result goes into *hit, valid until the message ends.
    HostError (*HitTest)(ArtHandle art, const HostPoint* point, std::int32_t request, HitRef* hit);
    // What a hit test found, into *data.
    HostError (*GetHitData)(HitRef hit, HitData* data);
};

// "AI Layer Suite" version 9.
struct LayerSuite {
    // Insert a new layer placed by paint order relative to layer (none: the
    // whole stack), into *inserted.
    HostError (*InsertLayer)(LayerHandle layer, std::int16_t paintOrder, LayerHandle* inserted);
};

// "Share no group / tool set": the tool gets a group and a tool set of its own.
constexpr std::int32_t kNoTool = -2;

// The host's add-tool record.
struct AddToolData {
    const char* title;
    const char* tooltip;
    std::int32_t helpId;        // not set: 0
    IconRef icon;
    std::int32_t sameGroupAs;   // kNoTool
    std::int32_t sameToolsetAs; // kNoTool
};

// "AI Tool Suite" version 9.
struct ToolSuite {
    // Add a tool to the toolbox; its reference goes into *tool. The host keeps its
    // own copy of the name and of the record's texts, which may go once this returns.
    HostError (*AddTool)(PluginRef plugin, const char* name, const AddToolData* data, std::int32_t options,
                         ToolHandle* tool);
    // Into *hasPressure: non-zero when the system has a pressure-sensitive pen, else 0.
    HostError (*SystemHasPressure)(std::int32_t* hasPressure);
};
