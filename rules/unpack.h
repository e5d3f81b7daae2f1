// Packed payloads: the header every payload of a packed package starts with, and the LZMA2 decoder, with no heap.
#ifndef SETUP_UNPACK_H
#define SETUP_UNPACK_H

#include "package_format.h"

// A payload of a packed package as its header describes it (package_format.h).
struct PackedPayload {
    unsigned kind;               // SETUP_PACKED_STORED or SETUP_PACKED_LZMA2
    unsigned fileSize;           // what the installed file holds
    const unsigned char* body;   // the bytes after the header
    unsigned bodySize;
};

// False when the payload cannot be one: shorter than its header, of an unknown kind, with
// its reserved bytes not zero, or stored with a body not exactly the file's size.
bool ReadPackedPayload(const void* payload, unsigned size, PackedPayload* packed);

// Where the decoder hands its output: the bytes decoded since its last call, in order, at
// most SETUP_PACKED_DICTIONARY_SIZE of them at once. False stops the decoding.
typedef bool (*UnpackSink)(void* context, const unsigned char* bytes, unsigned count);

enum UnpackResult {
    kUnpacked,         // exactly the file's bytes, every input byte used, all handed to the sink
    kUnpackDamaged,    // the input is no such stream, or decodes to another size
    kUnpackSinkFailed  // the sink said false
};

// Forgets the stream decoded so far: the next file's first chunk must reset the dictionary
// and set the properties. Called once before a package's first packed file.
void UnpackStart();

// Decodes one packed file's part of the stream: body must be whole chunks that decode to
// exactly fileSize bytes, continuing the stream of the files before it. The decoder's state
// (the dictionary among it) is static storage; after anything but kUnpacked, only
// UnpackStart makes the next call meaningful.
UnpackResult UnpackFile(const unsigned char* body, unsigned bodySize, unsigned fileSize, UnpackSink sink,
                        void* context);

#endif
