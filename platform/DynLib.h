#pragma once
// Shared libraries loaded by name from the program folder only.
#include <string>

namespace zv {

class DynLib {
public:
    DynLib() = default;
    ~DynLib();
    DynLib(const DynLib&) = delete;
    DynLib& operator=(const DynLib&) = delete;
    bool Load(const std::string& absolutePath);
    // libNAME.so in the executable's folder (or ZENTAVO_LIBDIR when set, for tests).
    bool LoadProgramLibrary(const std::string& name);
    void* Symbol(const char* name) const;
    template <class F> F Fn(const char* name) const { return reinterpret_cast<F>(Symbol(name)); }
    bool Loaded() const { return Handle != nullptr; }
    const std::string& Error() const { return LastError; }
    void Unload();
private:
    void* Handle = nullptr;
    std::string LastError;
};

std::string ProgramLibraryPath(const std::string& name);

} // namespace zv
