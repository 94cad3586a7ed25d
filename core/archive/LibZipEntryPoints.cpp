// The libzip functions the archive and package code call, defined here and
// forwarded to libzip, which is loaded when the first of them is called (see
// LazyLibrary): site packages of the plain kind are read without libzip
// (sites/PackageDirectory.h), so loading the site database at start needs
// neither libzip nor the compression and crypto libraries it depends on.
#include <zip.h>

#include <cstdio>

#include "core/LazyLibrary.h"

#ifndef QUILLON_LIBZIP_SONAME
// Defining QUILLON_LIBZIP_SONAME when building replaces this default library file name.
#define QUILLON_LIBZIP_SONAME "libzip.so.4"
#endif

namespace {
// The macro's expansion sits in an unnamed namespace, so whatever it defines is local to this
// file.
QUILLON_LAZY_LIBRARY(LibZip, QUILLON_LIBZIP_SONAME)
} // namespace

// The library's function of the same name, looked up once.
#define QUILLON_ZIP_REAL(name) QUILLON_LAZY_REAL(LibZip(), name)

extern "C" {

// Each function below has the exact name and signature that zip.h declares, inside extern "C", so
// these definitions are the ones the program's calls link to. After QUILLON_ZIP_REAL, real names
// the library's own function, and the wrapper passes its arguments and result through unchanged. A
// new libzip call used elsewhere needs a wrapper of the same shape here.
int zip_close(zip_t* za) {
    QUILLON_ZIP_REAL(zip_close);
    return real(za);
}

// ZipArchive's handle deleter calls this: the handle is freed without writing any pending changes.
void zip_discard(zip_t* za) {
    QUILLON_ZIP_REAL(zip_discard);
    real(za);
}

int zip_error_code_zip(const zip_error_t* error) {
    QUILLON_ZIP_REAL(zip_error_code_zip);
    return real(error);
}

void zip_error_fini(zip_error_t* error) {
    QUILLON_ZIP_REAL(zip_error_fini);
    real(error);
}

void zip_error_init(zip_error_t* error) {
    QUILLON_ZIP_REAL(zip_error_init);
    real(error);
}

// OpenForReading and ZipArchive::Add call this to turn the integer error code that zip_open fills
// in into a zip_error_t that zip_error_strerror can describe; zip_error_fini must follow.
void zip_error_init_with_code(zip_error_t* error, int code) {
    QUILLON_ZIP_REAL(zip_error_init_with_code);
    real(error, code);
}

const char* zip_error_strerror(zip_error_t* error) {
    QUILLON_ZIP_REAL(zip_error_strerror);
    return real(error);
}

int zip_fclose(zip_file_t* file) {
    QUILLON_ZIP_REAL(zip_fclose);
    return real(file);
}

zip_int64_t zip_file_add(zip_t* za, const char* name, zip_source_t* source, zip_flags_t flags) {
    QUILLON_ZIP_REAL(zip_file_add);
    return real(za, name, source, flags);
}

const char* zip_file_strerror(zip_file_t* file) {
    QUILLON_ZIP_REAL(zip_file_strerror);
    return real(file);
}

// ReadChecked opens members by index with no flags, so the data is read decompressed.
zip_file_t* zip_fopen_index(zip_t* za, zip_uint64_t index, zip_flags_t flags) {
    QUILLON_ZIP_REAL(zip_fopen_index);
    return real(za, index, flags);
}

zip_int64_t zip_fread(zip_file_t* file, void* buffer, zip_uint64_t length) {
    QUILLON_ZIP_REAL(zip_fread);
    return real(file, buffer, length);
}

const char* zip_get_name(zip_t* za, zip_uint64_t index, zip_flags_t flags) {
    QUILLON_ZIP_REAL(zip_get_name);
    return real(za, index, flags);
}

zip_int64_t zip_get_num_entries(zip_t* za, zip_flags_t flags) {
    QUILLON_ZIP_REAL(zip_get_num_entries);
    return real(za, flags);
}

zip_t* zip_open(const char* path, int flags, int* error) {
    QUILLON_ZIP_REAL(zip_open);
    return real(path, flags, error);
}

zip_t* zip_open_from_source(zip_source_t* source, int flags, zip_error_t* error) {
    QUILLON_ZIP_REAL(zip_open_from_source);
    return real(source, flags, error);
}

int zip_set_file_compression(zip_t* za, zip_uint64_t index, zip_int32_t method, zip_uint32_t level) {
    QUILLON_ZIP_REAL(zip_set_file_compression);
    return real(za, index, method, level);
}

zip_source_t* zip_source_buffer(zip_t* za, const void* data, zip_uint64_t length, int freeData) {
    QUILLON_ZIP_REAL(zip_source_buffer);
    return real(za, data, length, freeData);
}

zip_source_t* zip_source_buffer_create(const void* data, zip_uint64_t length, int freeData,
                                       zip_error_t* error) {
    QUILLON_ZIP_REAL(zip_source_buffer_create);
    return real(data, length, freeData, error);
}

zip_source_t* zip_source_file(zip_t* za, const char* path, zip_uint64_t start, zip_int64_t length) {
    QUILLON_ZIP_REAL(zip_source_file);
    return real(za, path, start, length);
}

zip_source_t* zip_source_filep_create(FILE* file, zip_uint64_t start, zip_int64_t length,
                                      zip_error_t* error) {
    QUILLON_ZIP_REAL(zip_source_filep_create);
    return real(file, start, length, error);
}

void zip_source_free(zip_source_t* source) {
    QUILLON_ZIP_REAL(zip_source_free);
    real(source);
}

// Any parameter changed here must still match zip.h exactly, or this definition no longer compiles
// against the declaration.
int zip_stat(zip_t* za, const char* name, zip_flags_t flags, zip_stat_t* st) {
    QUILLON_ZIP_REAL(zip_stat);
    return real(za, name, flags, st);
}

int zip_stat_index(zip_t* za, zip_uint64_t index, zip_flags_t flags, zip_stat_t* st) {
    QUILLON_ZIP_REAL(zip_stat_index);
    return real(za, index, flags, st);
}

void zip_stat_init(zip_stat_t* st) {
    QUILLON_ZIP_REAL(zip_stat_init);
    real(st);
}

const char* zip_strerror(zip_t* za) {
    QUILLON_ZIP_REAL(zip_strerror);
    return real(za);
}

} // extern "C"
