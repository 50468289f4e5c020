/*
 * Loads a shared library from an absolute path, holding one handle per object, which is closed on
 * reload, on Unload and on destruction. A failure's text is kept for Error().
 */
#include "platform/DynLib.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include <dlfcn.h>

namespace zv {

std::string ProgramLibraryPath(const std::string& name) {
    // ZENTAVO_LIBDIR is used only when it is set and not empty; the name "foo" becomes
    // "libfoo.so".
    std::string folder = EnvOr("ZENTAVO_LIBDIR", ExecutableFolder());
    return JoinPath(folder, "lib" + name + ".so");
}

DynLib::~DynLib() { Unload(); }

bool DynLib::Load(const std::string& absolutePath) {
    Unload();
    // A path not starting with '/' is refused before dlopen, so dlopen's own library search is not
    // used.
    if (absolutePath.empty() || absolutePath[0] != '/') {
        LastError = "not an absolute path: " + absolutePath;
        return false;
    }
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at first
    // call.
    Handle = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
        const char* e = ::dlerror();
        LastError = e ? e : "cannot load " + absolutePath;
    }
    return Handle != nullptr;
}

bool DynLib::LoadProgramLibrary(const std::string& name) { return Load(ProgramLibraryPath(name)); }

void* DynLib::Symbol(const char* name) const { return Handle ? ::dlsym(Handle, name) : nullptr; }

void DynLib::Unload() {
    if (Handle) ::dlclose(Handle);
    Handle = nullptr;
}

} // namespace zv
