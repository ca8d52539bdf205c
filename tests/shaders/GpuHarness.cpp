// The harness on the library's own Direct3D 12 layer: the suite's shared execution kit records and
// submits, and the library's description builders, pipeline builder and read-back do the rest.
// What stays here is test business: float images in, float images out.
#include "GpuHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "GpuTestDevice.h"
#include "base/ComPtr.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/Readback.h"
#include "gpu/kit/Resources.h"

namespace QRVNativeInternal::Testing {
namespace {

// Implements GpuDevice on top of the shared execution kit. Each Draw or Dispatch builds its own
// root signature, pipeline, resources and views, records into the kit's command list and finishes
// with Read, which submits the work and copies texels back as floats. A local Frame owns the
// resources and descriptor ranges of a call, while the helpers hand out raw pointers or references
// into it. A failed HRESULT becomes a std::runtime_error carrying the text of the call.
#define QRV_CHECK(Call)                                                                                        \
    do {                                                                                                       \
        HRESULT Hr_ = (Call);                                                                                  \
        if (FAILED(Hr_))                                                                                       \
            throw std::runtime_error(std::string(#Call) + " failed: " + std::to_string(uint32_t(Hr_)));        \
    } while (0)

constexpr DXGI_FORMAT Rgba32 = DXGI_FORMAT_R32G32B32A32_FLOAT;
// Rounds a row up to the 256-byte pitch Direct3D 12 demands for texture data in buffers: 40 texels
// of 16 bytes are 640 bytes and become 768, while 16 texels stay at 256.
constexpr uint32_t Pitch(uint32_t Width, uint32_t TexelBytes) { return (Width * TexelBytes + 255) & ~255u; }

// The harness's samplers: full filtering over every level, as the semantics tests were written for.
D3D12_STATIC_SAMPLER_DESC HarnessSampler(uint32_t Register, D3D12_FILTER Filter, D3D12_TEXTURE_ADDRESS_MODE Address,
                                         D3D12_SHADER_VISIBILITY Visibility)
{
    return StaticSampler(Register, Filter, Address, Visibility, 16, 1000.0f);
}

// Caches nothing between calls, so one test's setup cannot leak into the next through this class;
// the kit reference is its only member.
class KitDevice final : public GpuDevice {
public:
    explicit KitDevice(D3DExecutionKit& Kit) : Kit(Kit) {}

    DrawResult Draw(const DrawSetup& Setup) override;
    Image Dispatch(ShaderBytecode Shader, const Image& Input, uint32_t OutWidth, uint32_t OutHeight, Float4 Fill,
                   uint32_t GroupsX, uint32_t GroupsY) override;

private:
    // Resources of one submission, released after it completes.
    struct Frame {
        // Command lists do not keep resources alive, so these references must last until the GPU
        // has finished. The raw pointers returned by Committed, Upload and Texture are valid just
        // as long.
        std::vector<ComPtr<ID3D12Resource>> Resources;
        std::vector<DescriptorHeapRange> Heaps;
    };

    // Creates a resource and leaves ownership with F. Clear is the optimized clear value, which
    // Direct3D 12 accepts only for render targets and depth buffers, so other callers leave it
    // null.
    ID3D12Resource* Committed(Frame& F, D3D12_HEAP_TYPE Heap, const D3D12_RESOURCE_DESC& Desc,
                              D3D12_RESOURCE_STATES State, const D3D12_CLEAR_VALUE* Clear = nullptr)
    {
        ComPtr<ID3D12Resource> R;
        QRV_CHECK(CreateCommittedResource(Kit.Device.Get(), Heap, Desc, State, Clear, R));
        F.Resources.push_back(R);
        return R.Get();
    }

    // The buffer is stored in F because recorded copies and bound addresses are read by the GPU
    // only after submission, long after the helper that asked for it has returned.
    ID3D12Resource* Upload(Frame& F, const void* Data, size_t Size)
    {
        ComPtr<ID3D12Resource> R;
        QRV_CHECK(CreateUploadBuffer(Kit.Device.Get(), Data, Size, R));
        F.Resources.push_back(R);
        return R.Get();
    }

    // The returned reference lasts only until the next Heap call on the same Frame, since growing
    // the vector may move its elements. Draw therefore copies its target handles out before it
    // asks for another heap.
    DescriptorHeapRange& Heap(Frame& F, D3D12_DESCRIPTOR_HEAP_TYPE Type, uint32_t Count)
    {
        F.Heaps.emplace_back();
        QRV_CHECK(F.Heaps.back().Create(Kit, Type, Count));
        return F.Heaps.back();
    }

    // A texture in COPY_DEST filled from Source; the caller transitions it.
    ID3D12Resource* Texture(Frame& F, const Image& Source, D3D12_RESOURCE_FLAGS Flags)
    {
        ID3D12Resource* T = Committed(F, D3D12_HEAP_TYPE_DEFAULT,
                                      Texture2DDescription(Source.Width, Source.Height, 1, Rgba32, Flags),
                                      D3D12_RESOURCE_STATE_COPY_DEST);
        // 16 is the byte size of one Rgba32 texel and must change along with that format.
        const uint32_t RowPitch = Pitch(Source.Width, 16);
        std::vector<uint8_t> Staging(size_t(RowPitch) * Source.Height);
        // Rows are copied one by one because the padded pitch can exceed the image row: at width
        // 40, 640 bytes of texels are followed by 128 bytes of padding.
        for (uint32_t Y = 0; Y < Source.Height; ++Y)
            std::memcpy(Staging.data() + size_t(Y) * RowPitch, &Source.At(0, Y), size_t(Source.Width) * 16);
        D3D12_TEXTURE_COPY_LOCATION Dst{}, Src{};
        Dst.pResource = T;
        Dst.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        Src.pResource = Upload(F, Staging.data(), Staging.size());
        Src.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        Src.PlacedFootprint.Footprint = {Rgba32, Source.Width, Source.Height, 1, RowPitch};
        // This only records the copy. The texture holds the image once the list has executed, and
        // the caller's barrier must be recorded after this point.
        Kit.List()->CopyTextureRegion(&Dst, 0, 0, 0, &Src, nullptr);
        return T;
    }

    // Moves a texture to COPY_SOURCE, submits everything recorded so far and reads it back.
    void Read(ID3D12Resource* T, D3D12_RESOURCE_STATES State, void* Out)
    {
        // State must be the state the texture is in at this point of the list. The texture is left
        // in COPY_SOURCE, so a second Read with the same State would describe a wrong transition.
        TransitionResource(Kit.List(), T, State, D3D12_RESOURCE_STATE_COPY_SOURCE);
        TextureBytes Bytes;
        QRV_CHECK(ReadTexture(Kit, T, 0, Bytes));
        // Writes rows tightly, dropping any padding, so Out needs Height * RowBytes bytes. That is
        // 16 bytes per pixel for a colour target and 4 for depth, matching Image::Texels and
        // DrawResult::Depth.
        for (uint32_t Y = 0; Y < Bytes.Height; ++Y)
            std::memcpy(static_cast<uint8_t*>(Out) + size_t(Y) * Bytes.RowBytes, Bytes.Row(Y), Bytes.RowBytes);
    }

    // The caller holds the result in a local variable, which keeps the signature alive through the
    // read-back at the end of Draw or Dispatch.
    ComPtr<ID3D12RootSignature> RootSignature(const D3D12_ROOT_SIGNATURE_DESC& Desc)
    {
        ComPtr<ID3D12RootSignature> Root;
        QRV_CHECK(CreateRootSignature(Kit.Device.Get(), Desc, Root));
        return Root;
    }

    // Borrowed, not owned: the kit must outlive this object.
    D3DExecutionKit& Kit;
};

// Records in dependency order: signature and pipeline, targets with their clears, inputs with
// their uploads and barriers, then fixed state and the draw. An empty input vector gets no root
// parameter and no binding, so the shaders in Setup must not need it.
DrawResult KitDevice::Draw(const DrawSetup& Setup)
{
    Frame F;
    Kit.EnsureRecording();
    ID3D12GraphicsCommandList* List = Kit.List();
    const uint32_t W = Setup.Width, H = Setup.Height;

    // Root signature: t0.. table and four static samplers for the pixel shader, b0 and u0 for the vertex shader.
    std::vector<D3D12_ROOT_PARAMETER> Params;
    // Declared outside the branch because the table parameter keeps a pointer to it, which must
    // stay valid until the root signature is created. Without textures it is never referenced.
    const D3D12_DESCRIPTOR_RANGE Range =
        DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, uint32_t(Setup.Textures.size()), 0);
    // -1 marks an absent parameter. Indices depend on what is present: with textures and a
    // structured buffer the table is 0 and the UAV 1, but with a constant buffer alone the CBV is
    // 0.
    int TableIndex = -1, CbvIndex = -1, UavIndex = -1;
    if (!Setup.Textures.empty()) {
        TableIndex = int(Params.size());
        Params.push_back(DescriptorTableParameter({&Range, 1}, D3D12_SHADER_VISIBILITY_PIXEL));
    }
    if (!Setup.ConstantBuffer.empty()) {
        CbvIndex = int(Params.size());
        Params.push_back(RootViewParameter(D3D12_ROOT_PARAMETER_TYPE_CBV, 0, D3D12_SHADER_VISIBILITY_VERTEX));
    }
    if (!Setup.StructuredBuffer.empty()) {
        UavIndex = int(Params.size());
        Params.push_back(RootViewParameter(D3D12_ROOT_PARAMETER_TYPE_UAV, 0, D3D12_SHADER_VISIBILITY_VERTEX));
    }
    // All four are declared whatever the shader uses. Registers 0 to 3 line up with linearClamp,
    // pointClamp, linearWrap and aniso in TextureFetchPS.
    const D3D12_STATIC_SAMPLER_DESC Samplers[] = {
        HarnessSampler(0, D3D12_FILTER_MIN_MAG_MIP_LINEAR, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_SHADER_VISIBILITY_PIXEL),
        HarnessSampler(1, D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_SHADER_VISIBILITY_PIXEL),
        HarnessSampler(2, D3D12_FILTER_MIN_MAG_MIP_LINEAR, D3D12_TEXTURE_ADDRESS_MODE_WRAP, D3D12_SHADER_VISIBILITY_PIXEL),
        HarnessSampler(3, D3D12_FILTER_ANISOTROPIC, D3D12_TEXTURE_ADDRESS_MODE_WRAP, D3D12_SHADER_VISIBILITY_PIXEL)};
    D3D12_ROOT_SIGNATURE_DESC RootDesc{};
    RootDesc.NumParameters = uint32_t(Params.size());
    RootDesc.pParameters = Params.data();
    RootDesc.NumStaticSamplers = 4;
    RootDesc.pStaticSamplers = Samplers;
    RootDesc.Flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
    ComPtr<ID3D12RootSignature> Root = RootSignature(RootDesc);

    std::vector<D3D12_INPUT_ELEMENT_DESC> Elements;
    for (const InputElement& E : Setup.Layout) {
        // Indexed by Components: 0 picks the single uint, 2 picks R32G32_FLOAT and 4 the full
        // vector. Larger values would read past the table.
        static const DXGI_FORMAT Formats[] = {DXGI_FORMAT_R32_UINT, DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32G32_FLOAT,
                                              DXGI_FORMAT_R32G32B32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT};
        Elements.push_back({E.Semantic, E.Index, Formats[E.Components], 0, E.Offset,
                            D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0});
    }
    // A depth-only draw passes a null pointer with size 0, whatever Size the setup holds.
    const ShaderBytecode NoShader{nullptr, 0};
    D3D12_GRAPHICS_PIPELINE_STATE_DESC Pso = GraphicsPipelineDescription(
        Root.Get(), Setup.VertexShader, Setup.PixelShader.Data ? Setup.PixelShader : NoShader, Elements);
    // When set, each target takes its blend settings from its own array entry; otherwise all of
    // them share entry 0.
    Pso.BlendState.IndependentBlendEnable = Setup.RenderTargets > 1;
    if (Setup.DepthBuffer)
        Pso.DepthStencilState = DepthTest(D3D12_COMPARISON_FUNC_LESS);
    Pso.NumRenderTargets = Setup.RenderTargets;
    // All eight slots are written because Direct3D 12 wants DXGI_FORMAT_UNKNOWN in those at or
    // beyond NumRenderTargets.
    for (uint32_t I = 0; I < 8; ++I)
        Pso.RTVFormats[I] = I < Setup.RenderTargets ? Rgba32 : DXGI_FORMAT_UNKNOWN;
    Pso.DSVFormat = Setup.DepthBuffer ? DXGI_FORMAT_D32_FLOAT : DXGI_FORMAT_UNKNOWN;
    ComPtr<ID3D12PipelineState> Pipeline;
    QRV_CHECK(CreateGraphicsPipeline(Kit.Device.Get(), Pso, Pipeline));

    // Targets.
    DescriptorHeapRange& Rtvs = Heap(F, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, std::max(1u, Setup.RenderTargets));
    std::vector<ID3D12Resource*> Targets;
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> RtvHandles;
    // Does nothing for a depth-only draw; the heap above still asks for one descriptor, as an
    // empty heap cannot be created.
    for (uint32_t I = 0; I < Setup.RenderTargets; ++I) {
        D3D12_CLEAR_VALUE Clear{};
        Clear.Format = Rgba32;
        // Copies four floats. The same colour serves as optimized clear value and as the actual
        // clear, which Direct3D 12 needs for a fast clear without a mismatch warning.
        std::memcpy(Clear.Color, &Setup.Clear, 16);
        Targets.push_back(Committed(F, D3D12_HEAP_TYPE_DEFAULT,
                                    Texture2DDescription(W, H, 1, Rgba32, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET),
                                    D3D12_RESOURCE_STATE_RENDER_TARGET, &Clear));
        Kit.Device->CreateRenderTargetView(Targets.back(), nullptr, Rtvs.Cpu(I));
        List->ClearRenderTargetView(Rtvs.Cpu(I), Clear.Color, 0, nullptr);
        RtvHandles.push_back(Rtvs.Cpu(I));
    }
    ID3D12Resource* Depth = nullptr;
    D3D12_CPU_DESCRIPTOR_HANDLE DsvHandle{};
    if (Setup.DepthBuffer) {
        D3D12_CLEAR_VALUE Clear{};
        Clear.Format = DXGI_FORMAT_D32_FLOAT;
        // The far value, so any fragment with depth below 1 passes the LESS test, and uncovered
        // pixels read back as exactly 1.
        Clear.DepthStencil.Depth = 1.0f;
        Depth = Committed(F, D3D12_HEAP_TYPE_DEFAULT,
                          Texture2DDescription(W, H, 1, DXGI_FORMAT_D32_FLOAT, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL),
                          D3D12_RESOURCE_STATE_DEPTH_WRITE, &Clear);
        // The handle is copied by value, so it does not depend on the Heap reference staying
        // valid.
        DsvHandle = Heap(F, D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1).Cpu(0);
        Kit.Device->CreateDepthStencilView(Depth, nullptr, DsvHandle);
        List->ClearDepthStencilView(DsvHandle, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
    }

    // Inputs.
    List->SetGraphicsRootSignature(Root.Get());
    // Root arguments are set only after the root signature, because changing the signature
    // invalidates arguments bound earlier.
    if (TableIndex >= 0) {
        DescriptorHeapRange& Srvs = Heap(F, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, uint32_t(Setup.Textures.size()));
        std::vector<D3D12_RESOURCE_BARRIER> Barriers;
        for (size_t I = 0; I < Setup.Textures.size(); ++I) {
            ID3D12Resource* T = Texture(F, Setup.Textures[I], D3D12_RESOURCE_FLAG_NONE);
            Kit.Device->CreateShaderResourceView(T, nullptr, Srvs.Cpu(uint32_t(I)));
            // Barriers are collected and issued in one call after the loop, when every texture's
            // copy has been recorded.
            Barriers.push_back(
                TransitionBarrier(T, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE));
        }
        List->ResourceBarrier(uint32_t(Barriers.size()), Barriers.data());
        ID3D12DescriptorHeap* Heaps[] = {Srvs.Heap.Get()};
        // The heap has to be current before a table handle pointing into it is set.
        List->SetDescriptorHeaps(1, Heaps);
        List->SetGraphicsRootDescriptorTable(uint32_t(TableIndex), Srvs.Gpu(0));
    }
    if (CbvIndex >= 0) {
        std::vector<float> Padded(Setup.ConstantBuffer);
        // Pads with zeros to a multiple of 64 floats, the 256-byte granularity of constant
        // buffers: 20 floats become 64, 64 stay 64 and 65 become 128.
        Padded.resize((Padded.size() + 63) / 64 * 64);
        List->SetGraphicsRootConstantBufferView(uint32_t(CbvIndex),
                                                Upload(F, Padded.data(), Padded.size() * 4)->GetGPUVirtualAddress());
    }
    if (UavIndex >= 0) {
        const size_t Size = Setup.StructuredBuffer.size() * 4;
        // An upload-heap buffer cannot be used as a UAV, so the data goes through an upload buffer
        // into a default-heap one, which changes state only after the copy.
        ID3D12Resource* Buffer = Committed(F, D3D12_HEAP_TYPE_DEFAULT,
                                           BufferDescription(Size, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS),
                                           D3D12_RESOURCE_STATE_COPY_DEST);
        List->CopyBufferRegion(Buffer, 0, Upload(F, Setup.StructuredBuffer.data(), Size), 0, Size);
        const D3D12_RESOURCE_BARRIER B =
            TransitionBarrier(Buffer, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
        List->ResourceBarrier(1, &B);
        List->SetGraphicsRootUnorderedAccessView(uint32_t(UavIndex), Buffer->GetGPUVirtualAddress());
    }
    // With no vertices nothing is bound, and the vertex shader has to work from the vertex ID
    // alone, as BundleTriangleVS does.
    if (!Setup.Vertices.empty()) {
        ID3D12Resource* Vertices = Upload(F, Setup.Vertices.data(), Setup.Vertices.size() * 4);
        const D3D12_VERTEX_BUFFER_VIEW View = VertexBufferView(Vertices, uint32_t(Setup.Vertices.size() * 4), Setup.Stride);
        List->IASetVertexBuffers(0, 1, &View);
    }
    List->IASetPrimitiveTopology(Setup.Primitive == Topology::TriangleList ? D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST
                                                                           : D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    List->SetPipelineState(Pipeline.Get());
    const D3D12_VIEWPORT Viewport{0, 0, float(W), float(H), 0, 1};
    const D3D12_RECT Scissor{0, 0, LONG(W), LONG(H)};
    List->RSSetViewports(1, &Viewport);
    List->RSSetScissorRects(1, &Scissor);
    List->OMSetRenderTargets(Setup.RenderTargets, RtvHandles.data(), FALSE, Setup.DepthBuffer ? &DsvHandle : nullptr);
    List->DrawInstanced(Setup.VertexCount, Setup.InstanceCount, 0, 0);

    DrawResult Result;
    for (ID3D12Resource* T : Targets) {
        Image I = Image::Filled(W, H, {});
        Read(T, D3D12_RESOURCE_STATE_RENDER_TARGET, I.Texels.data());
        Result.Targets.push_back(std::move(I));
    }
    if (Depth) {
        // D32_FLOAT is one float per pixel, so W * H elements take exactly the tight rows Read
        // writes. Without a depth buffer the vector stays empty.
        Result.Depth.resize(size_t(W) * H);
        Read(Depth, D3D12_RESOURCE_STATE_DEPTH_WRITE, Result.Depth.data());
    }
    return Result;
}

// Uploads Fill as the initial content of the output, so texels the shader leaves alone come back
// unchanged and gaps can be detected. The group counts are used as given; the caller must make
// them cover the output.
Image KitDevice::Dispatch(ShaderBytecode Shader, const Image& Input, uint32_t OutWidth, uint32_t OutHeight, Float4 Fill,
                          uint32_t GroupsX, uint32_t GroupsY)
{
    Frame F;
    Kit.EnsureRecording();
    ID3D12GraphicsCommandList* List = Kit.List();
    // Params point into this array, so it has to live until the root signature has been created.
    const D3D12_DESCRIPTOR_RANGE Ranges[2] = {DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0),
                                              DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0)};
    const D3D12_ROOT_PARAMETER Params[2] = {DescriptorTableParameter({&Ranges[0], 1}, D3D12_SHADER_VISIBILITY_ALL),
                                            DescriptorTableParameter({&Ranges[1], 1}, D3D12_SHADER_VISIBILITY_ALL)};
    const D3D12_STATIC_SAMPLER_DESC Sampler =
        HarnessSampler(0, D3D12_FILTER_MIN_MAG_MIP_LINEAR, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_SHADER_VISIBILITY_ALL);
    const D3D12_ROOT_SIGNATURE_DESC RootDesc{2, Params, 1, &Sampler, D3D12_ROOT_SIGNATURE_FLAG_NONE};
    ComPtr<ID3D12RootSignature> Root = RootSignature(RootDesc);
    ComPtr<ID3D12PipelineState> Pipeline;
    QRV_CHECK(CreateComputePipeline(Kit.Device.Get(), Root.Get(), Shader, Pipeline));

    ID3D12Resource* In = Texture(F, Input, D3D12_RESOURCE_FLAG_NONE);
    ID3D12Resource* Out = Texture(F, Image::Filled(OutWidth, OutHeight, Fill), D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
    // Compute reads its input in the non-pixel state; Draw uses the pixel-shader state instead.
    const D3D12_RESOURCE_BARRIER Barriers[] = {
        TransitionBarrier(In, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE),
        TransitionBarrier(Out, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_UNORDERED_ACCESS)};
    List->ResourceBarrier(2, Barriers);
    // Both views share one heap because only one heap of this type can be bound at a time: slot 0
    // is the input, slot 1 the output.
    DescriptorHeapRange& Views = Heap(F, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 2);
    Kit.Device->CreateShaderResourceView(In, nullptr, Views.Cpu(0));
    Kit.Device->CreateUnorderedAccessView(Out, nullptr, nullptr, Views.Cpu(1));
    ID3D12DescriptorHeap* Heaps[] = {Views.Heap.Get()};
    List->SetDescriptorHeaps(1, Heaps);
    List->SetComputeRootSignature(Root.Get());
    List->SetComputeRootDescriptorTable(0, Views.Gpu(0));
    List->SetComputeRootDescriptorTable(1, Views.Gpu(1));
    List->SetPipelineState(Pipeline.Get());
    List->Dispatch(GroupsX, GroupsY, 1);
    Image Result = Image::Filled(OutWidth, OutHeight, {});
    Read(Out, D3D12_RESOURCE_STATE_UNORDERED_ACCESS, Result.Texels.data());
    return Result;
}

} // namespace

GpuDevice* SharedDevice(std::string& Why)
{
    // Created on the first successful call and kept until the process exits. After a failure it
    // stays null, so the next call tries again and passes its own Why to SharedTestKit.
    static std::unique_ptr<KitDevice> Device;
    if (!Device) {
        if (D3DExecutionKit* Kit = SharedTestKit(Why))
            Device = std::make_unique<KitDevice>(*Kit);
    }
    return Device.get();
}

} // namespace QRVNativeInternal::Testing
