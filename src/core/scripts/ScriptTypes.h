#pragma once

// Which objects a deployment script holds.
enum class ScriptType : int {
    None = 0,
    TimeFrame = 1,       // objects changed in a version-store time frame
    CompareDatabase = 2, // objects that differ from another database
    AllObjects = 3,      // every object that exists in SQL Server
    Custom = 4,          // objects picked from a list
};

// What the script does with one object.
enum class ScriptAction : int {
    NotSet = 0,
    Create = 1,            // its text in "Create objects", its permissions in the permission section
    Alter = 2,             // its text with the first CREATE turned into ALTER, in "Update objects"
    Drop = 3,              // its drop statement in "Drop objects"
    CreatedAndDeleted = 4, // created and deleted inside the time frame: not scripted
};
