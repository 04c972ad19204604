#include "GuiResources.h"

#include "platform/resources/Resource.h"
#include "session/ResourceIds.h"

#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/xrc/xmlres.h>

#include <memory>

namespace {

constexpr const char* kProbeFile = "XRC_resource/dummy_file";
constexpr char kProbeContent[] = "dummy one";

bool MemoryFileExists(const wxString& name)
{
    wxFileSystem fileSystem;
    return std::unique_ptr<wxFSFile>(fileSystem.OpenFile("memory:" + name)) != nullptr;
}

// Another part of the program may have installed the memory file system
// handler already; a second one would be consulted in vain for every file.
void EnsureMemoryFileSystem()
{
    wxMemoryFSHandler::AddFile(kProbeFile, kProbeContent, sizeof kProbeContent - 1);
    const bool reachable = MemoryFileExists(kProbeFile);
    wxMemoryFSHandler::RemoveFile(kProbeFile);
    if (!reachable)
        wxFileSystem::AddHandler(new wxMemoryFSHandler);
}

// The memory file system refuses to add a name twice.
void PublishMemoryFile(const char* name, const Platform::ResourceBytes& bytes)
{
    if (MemoryFileExists(name))
        wxMemoryFSHandler::RemoveFile(name);
    wxMemoryFSHandler::AddFile(name, bytes.data, bytes.size);
}

}  // namespace

bool LoadGuiResources()
{
    const auto layout = Platform::FindResource(ResourceIds::kLayoutType, ResourceIds::kLayoutId);
    const auto logo = Platform::FindResource(ResourceIds::kLogoType, ResourceIds::kLogoId);
    if (!layout || !logo)
        return false;
    EnsureMemoryFileSystem();
    PublishMemoryFile(kLogoMemoryFile, *logo);
    PublishMemoryFile(kLayoutMemoryFile, *layout);
    const wxString url = wxString("memory:") + kLayoutMemoryFile;
    wxXmlResource::Get()->Unload(url);
    return wxXmlResource::Get()->Load(url);
}
