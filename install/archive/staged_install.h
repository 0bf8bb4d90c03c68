#pragma once
// The writes of one install, all or nothing: every file is written beside its place under a staged
// name, and only when all are there are they moved into place, the files they replace kept back
// until the last move has worked. Whatever goes wrong on the way puts the earlier files back.
#include <windows.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "install/archive/extract_result.h"
#include "install/archive/install_suffixes.h"

class StagedInstall {
 public:
  StagedInstall() = default;
  StagedInstall(const StagedInstall&) = delete;
  StagedInstall& operator=(const StagedInstall&) = delete;
  // Without a successful Commit, removes what was staged and the folders this install created.
  ~StagedInstall();

  // Creates a folder that is not there yet; it goes again if the install does not complete.
  bool CreateFolder(const std::string& path);
  // Opens the staged copy of the file at path for writing. replaces: a file is there now, with
  // oldAttributes.
  base::UniqueFile Stage(const std::string& path, bool replaces, DWORD oldAttributes);
  // The staged copy last opened is complete and carries newAttributes; false when it could not be
  // finished, and then it is gone.
  bool Staged(base::UniqueFile file, const FILETIME& lastWrite, DWORD newAttributes);
  // Drops the staged copy last opened after its data failed.
  void Abandon(base::UniqueFile file);

  // Moves every staged file into place. On failure the earlier files are back as they were and
  // the result names the file that stopped it.
  ExtractResult Commit();

 private:
  struct File {
    std::string path;
    bool replaces = false;
    DWORD oldAttributes = 0;
    DWORD newAttributes = 0;
    // Held from staging (and from the check of the earlier file) to the end, for the first
    // thousand files: each later step goes through the handle, not by a look-up of the name.
    base::UniqueFile staged;
    base::UniqueFile earlier;
    bool keptBack = false;  // the earlier file is under its kept-back name
    bool placed = false;    // the new file is at path
    DWORD error = 0;        // of the step that failed on this file
  };
  void RollBack();

  std::vector<File> files_;
  std::vector<std::string> createdFolders_;
  bool committed_ = false;
};
