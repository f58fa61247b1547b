# Fails when the front end breaks its include rules, over the tree at ROOT. The folders of app/ are
# layers: `client` (the engine client and the editor model), `design` (the design system),
# `widgets` (the view pieces several views share), `shell` (which places the views), and every
# other folder is a view, a new one included.
# - A file under app/ includes no engine header but the bridge's (engine/runtime/bridge/veloran_bridge.h),
#   and only the files under app/client include that one.
# - A view includes of the project's own headers only app/client, app/design, app/widgets,
#   platform/ui and its own folder: never another view's folder nor app/shell. The shared pieces
#   in app/widgets keep the same rules (their own folder being app/widgets), so they lie below
#   every view.
# - A view or a shared piece never calls a vlr_ function, and names VeloranEngine (the engine
#   client) only as an operation handed to the editor model's edit, a member pointer
#   (`vm->edits.edit(&VeloranEngine::setParameterValue, id, v)`): never a `VeloranEngine&`, the
#   client's instance (VeloranEngine::shared) nor a call of the client. Every edit goes through
#   the editor model.
# - A view or a shared piece never names the process-wide theme, browser previews, node pictures
#   or preferences (DSEnvironment::theme, BrowserPreviewManager::shared, TextureProvider::shared,
#   UserDefaults::standard): it takes them from its ViewContext, or is handed the one it needs.
# - An editor part (app/client/Editor*.h, .cpp) never includes NodeEditorViewModel.h: a part is
#   handed the core and the parts it works with, never the whole model.
# - No file under app/ includes GLFW (its headers, or the kit's GLFW window) nor names it (a glfw
#   call, a GLFW_ constant or type): windows, monitors, full screen and keys are platform/ui's.
# System and third-party headers are free. CheckAppIncludesTest.cmake runs it over small trees.
#   cmake -DROOT=<source folder> -P CheckAppIncludes.cmake
cmake_minimum_required(VERSION 3.25)

set(layers client design shell widgets)
set(project_folders app engine platform tools tests bench fuzz data)
set(bridge "engine/runtime/bridge/veloran_bridge.h")
set(glfw_rule "GLFW in app/: windows, monitors and keys go through platform/ui")
# What a view's context carries, which a view never takes from the process.
set(context_globals DSEnvironment::theme BrowserPreviewManager::shared TextureProvider::shared UserDefaults::standard)
list(JOIN context_globals "|" names)
set(global_pattern "(^|[^A-Za-z0-9_])(${names})([^A-Za-z0-9_]|$)")
set(global_rule "a view takes the theme, the previews, the pictures and the preferences from its context")

set(comment "^[ \t]*(//|\\*)")
set(engine_pattern "(^|[^A-Za-z0-9_])(VeloranEngine|vlr_[A-Za-z0-9_]*[ \t]*\\()")
# An operation of the engine client handed to an edit: what a view may name of it.
set(engine_operation "&[ \t]*VeloranEngine[ \t]*::[ \t]*[A-Za-z_][A-Za-z0-9_]*")
set(engine_rule "a view reaches the engine; edits go through the editor model (edit(&VeloranEngine::name, ...))")
set(whole_model "app/client/NodeEditorViewModel.h")
set(part_rule "the whole editor model in an editor part: a part is handed the core and the parts it needs")

# Adds to `offending` each line of the file that matches the pattern, unless it matches `skip` (a
# comment), with the rule it breaks. A line's semicolons split it into several entries: each entry
# is matched on its own, and the report shows them as spaces.
function(report_lines file name pattern skip rule)
  file(STRINGS ${file} lines REGEX "${pattern}")
  foreach(line ${lines})
    if(line MATCHES "${pattern}" AND NOT line MATCHES "${skip}")
      string(REGEX REPLACE "\\\\?;" " " line "${line}")
      string(STRIP "${line}" line)
      list(APPEND offending "${name}: ${line}  [${rule}]")
    endif()
  endforeach()
  set(offending "${offending}" PARENT_SCOPE)
endfunction()

# As report_lines, for the engine client in a view: a line is kept when, its operations handed to
# an edit left out, it still names the client or calls the bridge, or when it names the client's
# instance.
function(report_engine_lines file name)
  file(STRINGS ${file} lines REGEX "${engine_pattern}")
  foreach(line ${lines})
    if(line MATCHES "${comment}")
      continue()
    endif()
    string(REGEX REPLACE "${engine_operation}" "" rest "${line}")
    if(rest MATCHES "${engine_pattern}" OR line MATCHES "VeloranEngine[ \t]*::[ \t]*shared([^A-Za-z0-9_]|$)")
      string(REGEX REPLACE "\\\\?;" " " line "${line}")
      string(STRIP "${line}" line)
      list(APPEND offending "${name}: ${line}  [${engine_rule}]")
    endif()
  endforeach()
  set(offending "${offending}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files ${ROOT}/app/*.h ${ROOT}/app/*.hpp ${ROOT}/app/*.cpp ${ROOT}/app/*.c)
set(offending "")
foreach(file ${files})
  file(RELATIVE_PATH name ${ROOT} ${file})
  set(folder "")
  if(name MATCHES "^app/([^/]+)/")
    set(folder ${CMAKE_MATCH_1})
  endif()
  # A view, or a shared piece below the views: both keep the views' rules.
  set(view FALSE)
  if(folder STREQUAL "widgets" OR (folder AND NOT folder IN_LIST layers))
    set(view TRUE)
  endif()

  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*[\">]")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
    set(top "")
    if(header MATCHES "^([^/]+)/")
      set(top ${CMAKE_MATCH_1})
    endif()
    set(under "")
    if(header MATCHES "^app/([^/]+)/")
      set(under ${CMAKE_MATCH_1})
    endif()
    set(rule "")
    if(top STREQUAL "engine" AND NOT header STREQUAL bridge)
      set(rule "an engine header other than the bridge's")
    elseif(header MATCHES "GLFW")
      set(rule "${glfw_rule}")
    elseif(header STREQUAL bridge AND NOT folder STREQUAL "client")
      set(rule "the bridge's header outside app/client")
    elseif(header STREQUAL whole_model AND name MATCHES "^app/client/Editor[^/]*$")
      set(rule "${part_rule}")
    elseif(view AND under STREQUAL "shell")
      set(rule "app/shell in a view, which the shell places")
    elseif(view AND under AND NOT under IN_LIST layers AND NOT under STREQUAL folder)
      set(rule "another view's folder in a view: what two views share goes to app/widgets")
    elseif(view AND under AND NOT under STREQUAL folder AND NOT under MATCHES "^(client|design|widgets)$")
      set(rule "a header a view may not use (app/client, app/design, app/widgets, platform/ui and its own folder only)")
    elseif(view AND NOT under AND top IN_LIST project_folders AND NOT header MATCHES "^platform/ui/")
      set(rule "a header a view may not use (app/client, app/design, app/widgets, platform/ui and its own folder only)")
    endif()
    if(rule)
      list(APPEND offending "${name}: ${line}  [${rule}]")
    endif()
  endforeach()

  report_lines(${file} ${name} "(^|[^A-Za-z0-9_])(glfw[A-Za-z0-9_]*|GLFW[A-Za-z0-9_]*)"
    "^[ \t]*(//|\\*|#[ \t]*include)" "${glfw_rule}")
  if(view)
    report_engine_lines(${file} ${name})
    report_lines(${file} ${name} "${global_pattern}" "${comment}" "${global_rule}")
  endif()
endforeach()

if(offending)
  list(JOIN offending "\n  " report)
  message(FATAL_ERROR "app/ breaks the front end's include rules:\n  ${report}")
endif()
list(LENGTH files checked)
message(STATUS "${checked} files under app/ keep the front end's include rules")
