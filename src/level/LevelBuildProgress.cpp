/*
 * Turns a build phase into fixed lower-case text; a value outside the four enumerators gets the
 * empty string, so the result is never null.
 */
#include "level/LevelBuildProgress.h"

const char* describePhase(LevelBuildProgress::Phase phase) {
    switch (phase) {
        case LevelBuildProgress::Phase::READING:
            return "reading the file";
        case LevelBuildProgress::Phase::SURFACE:
            return "building the surface";
        case LevelBuildProgress::Phase::PRE_RENDER:
            return "pre-rendering";
        case LevelBuildProgress::Phase::DONE:
            return "done";
    }
    return "";
}
