// The two rules every scene of the game shares: how a key press is taken,
// and the white fade on which one scene hands over to the next. They stand
// below the scenes: the menus, the play phases and the falling pair take
// their presses and start and watch the fade here, and the frame loop runs
// the fade's step once a frame, after the scene's own.
#pragma once

// 1 when key went down in this frame and no handler has taken the press yet;
// the press is then taken, so later handlers in the same frame see 0.
int TakeKeyPress(int key);
// Starts the white fade-out (callers start one only while no fade runs).
void StartFadeOut(void);
// 1 in the frame in which a fading-out scene hands over to the next one.
int FadeAtSwitchPoint(void);
// One frame of the fade: its alpha rises to full white, then falls to
// nothing, each frame's overlay drawn over the whole screen; a last frame
// without overlay ends it. Nothing while no fade runs.
void StepFade(void);
