#pragma once
// How much a picture the front end shows is needed, most urgent first: the audience's (output
// windows, the stage output, screenshots and snapshots) and what the performer edits (the
// inspector's pictures, the selected node's card) are drawn by the engine every tick; the others
// (small cards, stage strips' stills, browser tiles) are refreshed in turn within what the tick
// leaves.
enum class PictureNeed { audience, editing, inTurn };
