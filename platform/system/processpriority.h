#pragma once

// The priority class of the program's work. On Linux a process has no single
// priority: the class is remembered here and every worker thread of a run takes the
// matching nice value when it starts, so nothing needs restoring after a run.
namespace ProcessPriority {

enum Class : int {
    Normal = 32,
    Idle = 64,
    High = 128,
};

// False (and the class unchanged) for a value that is no known class.
bool setClass(int priorityClass);
int currentClass();

// The nice value of a class: Normal 0, Idle 19, High -5.
int niceValue(int priorityClass);

// Gives the calling thread the nice value of the current class. Raising the priority
// needs a privilege the user may lack; then the thread stays at normal priority.
void applyToCurrentThread();

} // namespace ProcessPriority
