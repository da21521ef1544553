# Lays out the skills plug-in that the program installs into the game folder: the scripting host
# with its loader and settings, and the game-data mod with its native module. Run with -P.
#   OUT     the folder to fill ("game_skills_plugin")
#   HOST    the scripting host library built here
#   MODULE  the game-data mod's native module built here
#   MOD     the mod's sources (enabled.txt and Scripts/)
#   SHARED  the host's own files (settings, shared scripts)
set(mod ${OUT}/ue4ss/Mods/PBZGameDataCollector)
file(MAKE_DIRECTORY ${mod}/Scripts ${OUT}/ue4ss/Mods/shared/UEHelpers)
# The loader the game picks up beside its executable names the host that it loads.
file(WRITE ${OUT}/dwmapi.dll.new "loads ue4ss/UE4SS.dll into the game\n")
file(COPY_FILE ${OUT}/dwmapi.dll.new ${OUT}/dwmapi.dll ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}/dwmapi.dll.new)
file(COPY_FILE ${HOST} ${OUT}/ue4ss/UE4SS.dll ONLY_IF_DIFFERENT)
file(COPY_FILE ${SHARED}/UE4SS-settings.ini ${OUT}/ue4ss/UE4SS-settings.ini ONLY_IF_DIFFERENT)
file(COPY_FILE ${SHARED}/UEHelpers.lua ${OUT}/ue4ss/Mods/shared/UEHelpers/UEHelpers.lua
    ONLY_IF_DIFFERENT)
file(COPY_FILE ${MOD}/enabled.txt ${mod}/enabled.txt ONLY_IF_DIFFERENT)
foreach(script main pbz_game_data_config pbz_game_data_collector pbz_game_data_json
        pbz_game_data_transport)
    file(COPY_FILE ${MOD}/Scripts/${script}.lua ${mod}/Scripts/${script}.lua ONLY_IF_DIFFERENT)
endforeach()
file(COPY_FILE ${MODULE} ${mod}/Scripts/pbz_stat_relay.dll ONLY_IF_DIFFERENT)
