#pragma once
// The Mirror effect: its mode ("Mirror Type") chooses which axes are mirrored and which offsets
// reach the program, and hides the offset the mode does not use from the node.
#include <memory>

#include "engine/shaders/TableShader.h"

class MirrorShader : public TableShader {
public:
    // The modes of "Mirror Type".
    enum Mode : int { LockedXY = 0, SeparateXY = 1, XOnly = 2, YOnly = 3 };

    MirrorShader(const ShaderKind& kind, ShaderSettings* settings);

    // The mode the next pass reads: the integer reading of "Mirror Type".
    int mode() const;
    void drawSettings() override;

protected:
    // Hides "Offset X" in mode 3 and "Offset Y" in modes 0 and 2, every pass.
    void beforeShade() override;
    // "mirrorXEnabled", "mirrorYEnabled" and "offset" by mode; nothing for a mode outside 0..3.
    void setKindUniforms() override;

private:
    std::shared_ptr<Parameter> mirrorType;
    std::shared_ptr<Parameter> offsetX;
    std::shared_ptr<Parameter> offsetY;
    int passMode = 0;
};
