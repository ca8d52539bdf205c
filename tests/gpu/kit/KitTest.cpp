// The execution kit on the machine's device: initialisation, timed submission, presentation
// rotation, and the render-target and texture records with real copies and resolves.
#include <gtest/gtest.h>

#include <array>

#include "GpuImages.h"
#include "GpuTestDevice.h"
#include "ShaderCatalogue.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/Readback.h"
#include "gpu/kit/Resources.h"
#include "gpu/kit/SampledTexture.h"
#include "platform/WaitEvent.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

// Each channel is 0 or 1, which an 8-bit UNORM target stores exactly as 0 or 255, so the pixels
// read back can be compared for equality without a tolerance.
constexpr ClearColour kRed{{1, 0, 0, 1}};
constexpr ClearColour kGreen{{0, 1, 0, 1}};

Rgba8 Unorm(const ClearColour& c) { return FromUnit(c.Rgba[0], c.Rgba[1], c.Rgba[2], c.Rgba[3]); }

TEST(Kit, InitialisesOnTheDeviceWithTheBackBufferInThePresentState) {
    QRV_REQUIRE_TEST_KIT(kit);
    EXPECT_TRUE(kit->Queue && kit->Allocator && kit->CommandList && kit->Fence && kit->Presentation);
    EXPECT_TRUE(kit->TimestampQueries && kit->StatisticsQueries && kit->TimestampReadback && kit->StatisticsReadback);
    EXPECT_GT(kit->TimestampFrequency, 0u);
    EXPECT_NE(kit->WaitEvent.Handle(), nullptr);
    EXPECT_GT(kit->NextFenceValue, 1u) << "Initialise waits once";
    EXPECT_EQ(kit->BackBuffer.Width, 1024u);
    EXPECT_EQ(kit->BackBuffer.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    // There is one view although two buffers take turns: the rotation test below checks that its
    // descriptor keeps its address from frame to frame.
    EXPECT_EQ(kit->BackBuffer.RenderTargetViews.Count, 1u);
}

// The bounded wait on the platform's own event (Windows) or by polling the fence (Linux, and
// wherever the event could not be armed): a value not yet reached ends the wait at the bound with
// DXGI_ERROR_DEVICE_HUNG; once the fence reaches it, the wait succeeds. The fence is signalled from
// the CPU, so nothing runs on the GPU.
TEST(Kit, AWaitForTheFenceEndsAtItsBoundAndSucceedsOnceTheValueIsReached) {
    QRV_REQUIRE_TEST_KIT(kit);
    ComPtr<ID3D12Fence> fence;
    ASSERT_EQ(kit->Device->CreateFence(0, D3D12_FENCE_FLAG_NONE, QRV_IID(ID3D12Fence), fence.ReleaseAndGetVoidAddress()),
              S_OK);
    Platform::WaitEvent event;
    ASSERT_EQ(event.Create(), S_OK);
    for (const bool armed : {true, false}) {
        SCOPED_TRACE(armed ? "on the event" : "polling the fence");
        // One past the completed value, so the fence cannot have reached it before the Signal
        // below. The first round leaves the fence at 1, so the second waits for 2.
        const uint64_t value = fence->GetCompletedValue() + 1;
        if (armed) {
            // The event is armed once for both waits of this round. The wait that runs out must
            // therefore leave the arming usable for the wait that succeeds.
            ASSERT_EQ(fence->SetEventOnCompletion(value, event.Handle()), S_OK);
        }
        EXPECT_EQ(event.WaitForFence(fence.Get(), value, armed, 20), QRV_DXGI_ERROR_DEVICE_HUNG);
        ASSERT_EQ(fence->Signal(value), S_OK);
        EXPECT_EQ(event.WaitForFence(fence.Get(), value, armed, 60000), S_OK);
    }
}

TEST(Kit, PresentRotatesTheBuffersAndRewritesTheViewInPlace) {
    QRV_REQUIRE_TEST_KIT(kit);
    ComPtr<ID3D12Resource> buffers[2];
    ASSERT_EQ(kit->Presentation->GetBuffer(0, buffers[0]), S_OK);
    ASSERT_EQ(kit->Presentation->GetBuffer(1, buffers[1]), S_OK);
    // The descriptor's address, taken before any present, to show later that the view is rewritten
    // in its slot and not moved to a new one.
    const size_t view = kit->BackBuffer.RenderTargetViews.Cpu(0).ptr;
    // Three frames over two buffers. Starting at buffer 0, red goes to 0, green to 1 and red to 0
    // again, which leaves buffer 1 current and still green. Starting at buffer 1 gives the mirror
    // image.
    const ClearColour* colours[] = {&kRed, &kGreen, &kRed};
    for (const ClearColour* colour : colours) {
        // Taken before Present, which moves CurrentBuffer on to the other buffer.
        const uint32_t drawn = kit->CurrentBuffer;
        EXPECT_EQ(kit->BackBuffer.Resource.Get(), buffers[drawn].Get());
        kit->ResetCommandList();
        kit->BackBuffer.Bind(*kit, colour, 0, true);
        kit->Present();
        // The GPU must be done with the frame before the next round resets the command list, as
        // D3D12 forbids resetting an allocator whose commands are still executing.
        kit->SignalAndWait();
        EXPECT_EQ(kit->CurrentBuffer, (drawn + 1) % 2);
        EXPECT_EQ(kit->BackBuffer.State, D3D12_RESOURCE_STATE_PRESENT);
        EXPECT_EQ(kit->BackBuffer.RenderTargetViews.Cpu(0).ptr, view);
        Rgba8Image shown;
        ASSERT_EQ(ReadPresentedRgba8(*kit, shown), S_OK);
        EXPECT_EQ(FirstMismatch(shown, [&](uint32_t, uint32_t) { return Unorm(*colour); }), "");
    }
    // The buffer drawn two presents ago kept its own colour: the two are distinct textures.
    kit->EnsureRecording();
    // This buffer is reached through the test's own pointer, so the test tracks its state itself:
    // PRESENT, then COPY_SOURCE for the read, then PRESENT again.
    D3D12_RESOURCE_STATES state = D3D12_RESOURCE_STATE_PRESENT;
    TransitionResource(kit->List(), buffers[kit->CurrentBuffer].Get(), state, D3D12_RESOURCE_STATE_COPY_SOURCE);
    TextureBytes bytes;
    ASSERT_EQ(ReadTexture(*kit, buffers[kit->CurrentBuffer].Get(), 0, bytes), S_OK);
    // The kit's record says PRESENT for the back buffer. Left in COPY_SOURCE, the buffer would
    // contradict that record at the next transition.
    TransitionResource(kit->List(), buffers[kit->CurrentBuffer].Get(), state, D3D12_RESOURCE_STATE_PRESENT);
    kit->ExecuteAndWait();
    Rgba8Image other;
    ASSERT_EQ(ToRgba8Image(bytes, other), S_OK);
    // After three presents the current buffer is the one drawn in the second frame. Were both
    // indices the same texture, the third frame's red would show here.
    EXPECT_EQ(other.At(512, 512), Unorm(kGreen));
}

// A full-screen quad of one colour, as the fill instrument draws it.
struct FillQuad {
    // A D3D12 command list does not keep the objects it uses alive, so the quad must outlive the
    // wait for every pass it was recorded into.
    ComPtr<ID3D12RootSignature> Root;
    ComPtr<ID3D12PipelineState> Pipeline;
    ComPtr<ID3D12Resource> Vertices;
    D3D12_VERTEX_BUFFER_VIEW View{};

    // Builds the objects in order of need, the root signature before the pipeline that refers to
    // it, and returns the first failing status. Record may be called only after S_OK.
    HRESULT Create(D3DExecutionKit& kit, std::array<float, 4> colour) {
        D3D12_ROOT_SIGNATURE_DESC root{};
        // A pipeline with an input layout needs this flag on its root signature; without it the
        // vertex attributes could not be fed from a buffer.
        root.Flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
        HRESULT hr = CreateRootSignature(kit.Device.Get(), root, Root);
        if (FAILED(hr)) return hr;
        const D3D12_INPUT_ELEMENT_DESC layout[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
        D3D12_GRAPHICS_PIPELINE_STATE_DESC desc =
            GraphicsPipelineDescription(Root.Get(), Shaders::FillVS(), Shaders::FillColorPS(), layout);
        hr = CreateGraphicsPipeline(kit.Device.Get(), desc, Pipeline);
        if (FAILED(hr)) return hr;
        // Two triangles that cover the whole of clip space, from -1 to 1 on both axes. Both run
        // clockwise, so they face the same way and culling would treat them alike.
        const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        // Six vertices of eight floats: vertex v starts at float v * 8, so the last one fills
        // floats 40 to 47.
        std::array<float, 48> data{};
        for (int v = 0; v < 6; ++v) {
            // Position first, then colour, matching the layout's offsets 0 and 16. Depth 0.5 lies
            // inside the 0 to 1 clip range, and w = 1 leaves the corners unchanged by the
            // perspective divide.
            const float vertex[8] = {corners[v][0], corners[v][1], 0.5f, 1, colour[0], colour[1], colour[2], colour[3]};
            std::copy(vertex, vertex + 8, data.begin() + v * 8);
        }
        hr = CreateUploadBuffer(kit.Device.Get(), data.data(), sizeof(data), Vertices);
        if (FAILED(hr)) return hr;
        // The stride of 32 bytes is the eight floats of one vertex. The view holds only the
        // buffer's GPU address, so Vertices must stay alive along with it.
        View = VertexBufferView(Vertices.Get(), sizeof(data), 32);
        return S_OK;
    }

    // Only records: the list must be open and a render target bound already, which BeginTimedPass
    // does for the timed test. State is set once and the draw repeated, so the work grows in step
    // with the number of draws.
    void Record(D3DExecutionKit& kit, uint32_t draws) const {
        ID3D12GraphicsCommandList* list = kit.List();
        list->SetGraphicsRootSignature(Root.Get());
        list->SetPipelineState(Pipeline.Get());
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        list->IASetVertexBuffers(0, 1, &View);
        for (uint32_t i = 0; i < draws; ++i) list->DrawInstanced(6, 1, 0, 0);
    }
};

TEST(Kit, TimedPassMeasuresGpuTimeAndCountsTheWork) {
    QRV_REQUIRE_TEST_KIT(kit);
    FillQuad quad;
    ASSERT_EQ(quad.Create(*kit, {0.25f, 0.5f, 0.75f, 1.0f}), S_OK);
    // No target is named, so the pass draws to the back buffer, as the presented image read below
    // confirms. The clear to green gives every pixel a colour the quad does not have.
    kit->BeginTimedPass(nullptr, &kGreen);
    EXPECT_TRUE(kit->QueriesOpen);
    quad.Record(*kit, 3);
    const double seconds = kit->SubmitTimed(true);
    EXPECT_FALSE(kit->QueriesOpen);
    // The GPU's time of the pass lies within the kit's wait for it, on whatever clock: a check of
    // the ticks and their frequency, not of the machine's speed.
    EXPECT_GT(seconds, 0.0);
    EXPECT_LE(seconds, kit->LastPassWallSeconds);
    // Three draws of six vertices make 18 invocations.
    EXPECT_EQ(kit->PipelineStatistics.VSInvocations >= 18, true) << kit->PipelineStatistics.VSInvocations;
    // Each draw covers all 1024 x 1024 pixels, so three make 3,145,728 invocations. It is a lower
    // bound because a GPU may also count extra invocations along the triangles' shared edge.
    EXPECT_GE(kit->PipelineStatistics.PSInvocations, 3ull * 1024 * 1024);
    Rgba8Image shown;
    ASSERT_EQ(ReadPresentedRgba8(*kit, shown), S_OK);
    // A pixel the quad had missed would still be green from the clear and be reported as a
    // mismatch.
    EXPECT_EQ(FirstMismatch(shown, [](uint32_t, uint32_t) { return FromUnit(0.25f, 0.5f, 0.75f, 1.0f); }), "");
}

TEST(Kit, ExecuteAndWaitKeepsOpenQueriesOpen) {
    QRV_REQUIRE_TEST_KIT(kit);
    kit->BeginTimedPass(nullptr, nullptr);
    // Submits in the middle of a timed pass. Recording has to go on afterwards with the queries
    // still open, or SubmitTimed would have nothing to close.
    kit->ExecuteAndWait();
    EXPECT_TRUE(kit->QueriesOpen);
    EXPECT_TRUE(kit->Recording);
    // The pass draws nothing and may measure as zero, so the test asks only for a result above -1,
    // not for a positive time.
    EXPECT_GT(kit->SubmitTimed(true), -1.0);
}

TEST(Kit, UseCommandListRecordsIntoTheGivenListUntilRestored) {
    QRV_REQUIRE_TEST_KIT(kit);
    ID3D12GraphicsCommandList* own = kit->List();
    ComPtr<ID3D12CommandAllocator> allocator;
    ComPtr<ID3D12GraphicsCommandList> other;
    ASSERT_EQ(kit->Device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, QRV_IID(ID3D12CommandAllocator),
                                                  allocator.ReleaseAndGetVoidAddress()),
              S_OK);
    ASSERT_EQ(kit->Device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator.Get(), nullptr,
                                             QRV_IID(ID3D12GraphicsCommandList), other.ReleaseAndGetVoidAddress()),
              S_OK);
    // D3D12 creates a command list in the recording state. Nothing is recorded into this one, as
    // only the exchange of lists is tested.
    other->Close();
    // The kit's own list is put on the stack of saved lists and comes back with
    // RestoreCommandList, so the two calls must be paired.
    kit->UseCommandList(other);
    EXPECT_EQ(kit->List(), other.Get());
    EXPECT_EQ(kit->SavedCommandLists.size(), 1u);
    kit->RestoreCommandList();
    EXPECT_EQ(kit->List(), own);
    EXPECT_TRUE(kit->SavedCommandLists.empty());
}

TEST(RenderTarget, FullChainsHaveAViewPerLevelAndMultisampledTargetsOneWithoutUnorderedAccess) {
    QRV_REQUIRE_TEST_KIT(kit);
    // A full chain halves the larger side down to 1: 2048 takes 11 halvings, hence 12 levels, and
    // 1 x 1 has just one. D3D12 allows a multisampled texture a single level only.
    const struct {
        uint32_t Width, Height, Samples;
        bool Full;
        uint32_t Levels;
        bool UnorderedAccess;
    } cases[] = {{2048, 512, 1, true, 12, true}, {1, 1, 1, true, 1, true}, {256, 256, 4, false, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " samples " + std::to_string(c.Samples));
        RenderTarget target;
        ASSERT_EQ(target.Create(*kit, c.Width, c.Height, DXGI_FORMAT_R8G8B8A8_UNORM, c.Samples, 0, c.Full), S_OK);
        EXPECT_EQ(target.MipLevels, c.Levels);
        EXPECT_EQ(target.RenderTargetViews.Count, c.Levels);
        EXPECT_EQ(target.State, D3D12_RESOURCE_STATE_RENDER_TARGET);
        const D3D12_RESOURCE_DESC desc = target.Resource->GetDesc();
        EXPECT_EQ(desc.MipLevels, c.Levels);
        EXPECT_EQ(desc.SampleDesc.Count, c.Samples);
        EXPECT_EQ((desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS) != 0, c.UnorderedAccess);
        EXPECT_EQ(target.CreateShaderResourceViews(*kit), S_OK);
        EXPECT_EQ(target.ShaderResourceViews.Count, c.Levels);
        // Creating the views must fail exactly where the resource lacks the unordered-access flag;
        // which error it returns is left open.
        EXPECT_EQ(SUCCEEDED(target.CreateUnorderedAccessViews(*kit)), c.UnorderedAccess);
    }
}

TEST(SampledTexture, TheLargerSideDecidesTheChainAndTheViewLandsInTheSlot) {
    QRV_REQUIRE_TEST_KIT(kit);
    DescriptorHeapRange heap;
    ASSERT_EQ(heap.Create(*kit, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4), S_OK);
    SampledTexture texture;
    // The height decides here: 2048 gives 12 levels, where the width of 512 would give 10. Slot 3
    // is the last of the heap's four, so a view written to slot 0 by mistake would be noticed.
    ASSERT_EQ(texture.Create(*kit, 512, 2048, true, heap, 3), S_OK);
    EXPECT_EQ(texture.MipLevels, 12u);
    EXPECT_EQ(texture.Resource->GetDesc().MipLevels, 12u);
    EXPECT_EQ(texture.View.Count, 1u);
    EXPECT_EQ(texture.View.Cpu(0).ptr, heap.Cpu(3).ptr);
    EXPECT_EQ(texture.View.Gpu(0).ptr, heap.Gpu(3).ptr);
    // The view is a range of one descriptor inside the caller's heap, not a heap of the texture's
    // own.
    EXPECT_EQ(texture.View.Heap.Get(), heap.Heap.Get());
}

TEST(RenderTarget, CopyToTextureCopiesEveryLevel) {
    QRV_REQUIRE_TEST_KIT(kit);
    RenderTarget target;
    ASSERT_EQ(target.Create(*kit, 8, 4, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, true), S_OK);
    DescriptorHeapRange heap;
    ASSERT_EQ(heap.Create(*kit, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 1), S_OK);
    SampledTexture texture;
    ASSERT_EQ(texture.Create(*kit, 8, 4, true, heap, 0), S_OK);
    ASSERT_EQ(target.MipLevels, 4u);
    kit->EnsureRecording();
    // Each level of the chain 8x4, 4x2, 2x1, 1x1 gets its own colour, so a level that was skipped
    // or copied to the wrong place shows. The last has alpha 0, which checks that alpha is copied
    // as well.
    const ClearColour levels[] = {{{1, 0, 0, 1}}, {{0, 1, 0, 1}}, {{0, 0, 1, 1}}, {{1, 1, 1, 0}}};
    for (uint32_t mip = 0; mip < 4; ++mip) target.Bind(*kit, &levels[mip], mip, true);
    target.CopyToTexture(*kit, texture);
    EXPECT_EQ(texture.State, D3D12_RESOURCE_STATE_COPY_DEST);
    for (uint32_t mip = 0; mip < 4; ++mip) {
        SCOPED_TRACE("mip " + std::to_string(mip));
        Rgba8Image image;
        ASSERT_EQ(ReadRgba8(*kit, texture, mip, image), S_OK);
        // The shift alone would reach 0 for a side that runs out before the chain does, so sizes
        // are held at 1; the width goes 8, 4, 2, 1.
        EXPECT_EQ(image.Width, std::max(8u >> mip, 1u));
        EXPECT_EQ(FirstMismatch(image, [&](uint32_t, uint32_t) { return Unorm(levels[mip]); }), "");
    }
}

TEST(RenderTarget, ResolveIntoAveragesTheSamplesOfAMultisampledTarget) {
    QRV_REQUIRE_TEST_KIT(kit);
    RenderTarget multisampled, plain;
    ASSERT_EQ(multisampled.Create(*kit, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, 4, 0, false), S_OK);
    ASSERT_EQ(plain.Create(*kit, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, false), S_OK);
    Rgba8Image image;
    EXPECT_EQ(ReadRgba8(*kit, multisampled, 0, image), E_INVALIDARG) << "multisampled targets are resolved first";
    kit->EnsureRecording();
    // The clear gives all four samples of a pixel the same green, so their average is exactly
    // green and can be compared without a tolerance.
    multisampled.Bind(*kit, &kGreen, 0, true);
    multisampled.ResolveInto(*kit, plain);
    EXPECT_EQ(multisampled.State, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
    EXPECT_EQ(plain.State, D3D12_RESOURCE_STATE_RESOLVE_DEST);
    ASSERT_EQ(ReadRgba8(*kit, plain, 0, image), S_OK);
    EXPECT_EQ(FirstMismatch(image, [](uint32_t, uint32_t) { return Unorm(kGreen); }), "");
}

}  // namespace
