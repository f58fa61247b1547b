#include "engine/nodes/ScratchFrames.h"

#include <algorithm>

#include "platform/kit/ofFbo.h"
#include "platform/kit/ofTexture.h"

ScratchFrames& ScratchFrames::shared() {
    static auto* pool = new ScratchFrames();  // lives until the process ends
    return *pool;
}

std::shared_ptr<ofFbo> ScratchFrames::take(int width, int height) {
    if (width < 1 || height < 1) return nullptr;
    std::shared_ptr<Slot> slot;
    for (const auto& candidate : slots)
        if (!candidate->inUse && static_cast<int>(candidate->frame->getWidth()) == width &&
            static_cast<int>(candidate->frame->getHeight()) == height) {
            slot = candidate;
            break;
        }
    if (!slot) {
        auto frame = std::make_shared<ofFbo>();
        frame->allocate(width, height, GL_RGBA);
        if (!frame->isAllocated()) return nullptr;
        slot = std::make_shared<Slot>();
        slot->frame = std::move(frame);
        slots.push_back(slot);
    }
    // Passes that tile their picture set their frames' textures to repeat: a frame handed on
    // samples as a new one does, at its edges too.
    ofTexture& texture = slot->frame->getTexture();
    if (texture.getTextureData().wrapModeHorizontal != GL_CLAMP_TO_EDGE ||
        texture.getTextureData().wrapModeVertical != GL_CLAMP_TO_EDGE)
        texture.setTextureWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    slot->inUse = true;
    slot->takenThisTick = true;
    // The pointer handed out owns the slot's use: when its last copy goes the frame is free again.
    ofFbo* frame = slot->frame.get();
    return std::shared_ptr<ofFbo>(frame, [slot](ofFbo*) { slot->inUse = false; });
}

void ScratchFrames::freeWhere(bool keepTaken) {
    slots.erase(std::remove_if(slots.begin(), slots.end(),
                               [keepTaken](const std::shared_ptr<Slot>& slot) {
                                   return !slot->inUse && !(keepTaken && slot->takenThisTick);
                               }),
                slots.end());
    for (const auto& slot : slots) slot->takenThisTick = false;
}

void ScratchFrames::endTick() { freeWhere(true); }

void ScratchFrames::freeUnused() { freeWhere(false); }
