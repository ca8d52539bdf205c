#define INITGUID
#include "GpuHarness.h"

#include <vkd3d_utils.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

namespace QRVNativeInternal::Testing {
namespace {

// One reference, released on destruction.
template <typename T> class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& Other) noexcept : Pointer(std::exchange(Other.Pointer, nullptr)) {}
    ~ComRef()
    {
        if (Pointer)
            Pointer->Release();
    }
    T** Put() { return &Pointer; }
    void** PutVoid() { return reinterpret_cast<void**>(&Pointer); }
    T* operator->() const { return Pointer; }
    T* Get() const { return Pointer; }

private:
    T* Pointer = nullptr;
};

#define QRV_CHECK(Call)                                                                                        \
    do {                                                                                                       \
        HRESULT Hr_ = (Call);                                                                                  \
        if (FAILED(Hr_))                                                                                       \
            throw std::runtime_error(std::string(#Call) + " failed: " + std::to_string(uint32_t(Hr_)));        \
    } while (0)

constexpr DXGI_FORMAT Rgba32 = DXGI_FORMAT_R32G32B32A32_FLOAT;
constexpr uint32_t Pitch(uint32_t Width, uint32_t TexelBytes) { return (Width * TexelBytes + 255) & ~255u; }

D3D12_RESOURCE_DESC BufferDesc(uint64_t Size, D3D12_RESOURCE_FLAGS Flags = D3D12_RESOURCE_FLAG_NONE)
{
    D3D12_RESOURCE_DESC D{};
    D.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    D.Width = Size;
    D.Height = 1;
    D.DepthOrArraySize = 1;
    D.MipLevels = 1;
    D.SampleDesc.Count = 1;
    D.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    D.Flags = Flags;
    return D;
}

D3D12_RESOURCE_DESC TextureDesc(uint32_t W, uint32_t H, DXGI_FORMAT Format, D3D12_RESOURCE_FLAGS Flags)
{
    D3D12_RESOURCE_DESC D{};
    D.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    D.Width = W;
    D.Height = H;
    D.DepthOrArraySize = 1;
    D.MipLevels = 1;
    D.Format = Format;
    D.SampleDesc.Count = 1;
    D.Flags = Flags;
    return D;
}

D3D12_RESOURCE_BARRIER Transition(ID3D12Resource* R, D3D12_RESOURCE_STATES From, D3D12_RESOURCE_STATES To)
{
    D3D12_RESOURCE_BARRIER B{};
    B.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    B.Transition.pResource = R;
    B.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    B.Transition.StateBefore = From;
    B.Transition.StateAfter = To;
    return B;
}

D3D12_STATIC_SAMPLER_DESC StaticSampler(uint32_t Register, D3D12_FILTER Filter, D3D12_TEXTURE_ADDRESS_MODE Address,
                                        D3D12_SHADER_VISIBILITY Visibility)
{
    D3D12_STATIC_SAMPLER_DESC S{};
    S.Filter = Filter;
    S.AddressU = S.AddressV = S.AddressW = Address;
    S.MaxAnisotropy = 16;
    S.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
    S.MaxLOD = 1000.0f;
    S.ShaderRegister = Register;
    S.ShaderVisibility = Visibility;
    return S;
}

class Vkd3dDevice final : public GpuDevice {
public:
    bool Create(std::string& Why)
    {
        if (FAILED(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_ID3D12Device, Device.PutVoid()))) {
            Why = "no Direct3D 12 device through vkd3d (is a Vulkan driver such as lavapipe installed?)";
            return false;
        }
        D3D12_COMMAND_QUEUE_DESC Q{};
        Q.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
        QRV_CHECK(Device->CreateCommandQueue(&Q, IID_ID3D12CommandQueue, Queue.PutVoid()));
        QRV_CHECK(Device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_ID3D12CommandAllocator,
                                                 Allocator.PutVoid()));
        QRV_CHECK(Device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, Allocator.Get(), nullptr,
                                            IID_ID3D12GraphicsCommandList, List.PutVoid()));
        QRV_CHECK(List->Close());
        QRV_CHECK(Device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, Fence.PutVoid()));
        return true;
    }

    DrawResult Draw(const DrawSetup& Setup) override;
    Image Dispatch(ShaderBytecode Shader, const Image& Input, uint32_t OutWidth, uint32_t OutHeight, Float4 Fill,
                   uint32_t GroupsX, uint32_t GroupsY) override;

private:
    // Resources of one submission, released after it completes.
    struct Frame {
        std::vector<std::unique_ptr<ComRef<ID3D12Resource>>> Resources;
        std::vector<std::unique_ptr<ComRef<ID3D12DescriptorHeap>>> Heaps;
    };

    ID3D12Resource* Committed(Frame& F, D3D12_HEAP_TYPE Heap, const D3D12_RESOURCE_DESC& Desc,
                              D3D12_RESOURCE_STATES State, const D3D12_CLEAR_VALUE* Clear = nullptr)
    {
        D3D12_HEAP_PROPERTIES Props{};
        Props.Type = Heap;
        F.Resources.push_back(std::make_unique<ComRef<ID3D12Resource>>());
        QRV_CHECK(Device->CreateCommittedResource(&Props, D3D12_HEAP_FLAG_NONE, &Desc, State, Clear,
                                                  IID_ID3D12Resource, F.Resources.back()->PutVoid()));
        return F.Resources.back()->Get();
    }

    ID3D12Resource* UploadBuffer(Frame& F, const void* Data, size_t Size)
    {
        ID3D12Resource* R = Committed(F, D3D12_HEAP_TYPE_UPLOAD, BufferDesc(Size), D3D12_RESOURCE_STATE_GENERIC_READ);
        void* Mapped = nullptr;
        QRV_CHECK(R->Map(0, nullptr, &Mapped));
        std::memcpy(Mapped, Data, Size);
        R->Unmap(0, nullptr);
        return R;
    }

    ID3D12DescriptorHeap* Heap(Frame& F, D3D12_DESCRIPTOR_HEAP_TYPE Type, uint32_t Count, bool ShaderVisible)
    {
        D3D12_DESCRIPTOR_HEAP_DESC D{};
        D.Type = Type;
        D.NumDescriptors = Count;
        D.Flags = ShaderVisible ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE : D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
        F.Heaps.push_back(std::make_unique<ComRef<ID3D12DescriptorHeap>>());
        QRV_CHECK(Device->CreateDescriptorHeap(&D, IID_ID3D12DescriptorHeap, F.Heaps.back()->PutVoid()));
        return F.Heaps.back()->Get();
    }

    // A texture in COPY_DEST filled from Source; the caller transitions it.
    ID3D12Resource* Texture(Frame& F, const Image& Source, D3D12_RESOURCE_FLAGS Flags)
    {
        ID3D12Resource* T = Committed(F, D3D12_HEAP_TYPE_DEFAULT, TextureDesc(Source.Width, Source.Height, Rgba32, Flags),
                                      D3D12_RESOURCE_STATE_COPY_DEST);
        const uint32_t RowPitch = Pitch(Source.Width, 16);
        std::vector<uint8_t> Staging(size_t(RowPitch) * Source.Height);
        for (uint32_t Y = 0; Y < Source.Height; ++Y)
            std::memcpy(Staging.data() + size_t(Y) * RowPitch, &Source.At(0, Y), size_t(Source.Width) * 16);
        ID3D12Resource* Upload = UploadBuffer(F, Staging.data(), Staging.size());
        D3D12_TEXTURE_COPY_LOCATION Dst{}, Src{};
        Dst.pResource = T;
        Dst.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        Src.pResource = Upload;
        Src.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        Src.PlacedFootprint.Footprint = {Rgba32, Source.Width, Source.Height, 1, RowPitch};
        List->CopyTextureRegion(&Dst, 0, 0, 0, &Src, nullptr);
        return T;
    }

    // Copies a texture (in COPY_SOURCE) into a readback buffer; Read() after the submission.
    ID3D12Resource* Readback(Frame& F, ID3D12Resource* T, uint32_t W, uint32_t H, DXGI_FORMAT Format, uint32_t TexelBytes)
    {
        const uint32_t RowPitch = Pitch(W, TexelBytes);
        ID3D12Resource* R = Committed(F, D3D12_HEAP_TYPE_READBACK, BufferDesc(uint64_t(RowPitch) * H),
                                      D3D12_RESOURCE_STATE_COPY_DEST);
        D3D12_TEXTURE_COPY_LOCATION Dst{}, Src{};
        Src.pResource = T;
        Src.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        Dst.pResource = R;
        Dst.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        Dst.PlacedFootprint.Footprint = {Format, W, H, 1, RowPitch};
        List->CopyTextureRegion(&Dst, 0, 0, 0, &Src, nullptr);
        return R;
    }

    static void Read(ID3D12Resource* R, uint32_t W, uint32_t H, uint32_t TexelBytes, void* Out)
    {
        const uint32_t RowPitch = Pitch(W, TexelBytes);
        void* Mapped = nullptr;
        QRV_CHECK(R->Map(0, nullptr, &Mapped));
        for (uint32_t Y = 0; Y < H; ++Y)
            std::memcpy(static_cast<uint8_t*>(Out) + size_t(Y) * W * TexelBytes,
                        static_cast<const uint8_t*>(Mapped) + size_t(Y) * RowPitch, size_t(W) * TexelBytes);
        R->Unmap(0, nullptr);
    }

    ComRef<ID3D12RootSignature> RootSignature(const D3D12_ROOT_SIGNATURE_DESC& Desc)
    {
        ComRef<ID3DBlob> Blob, Errors;
        QRV_CHECK(D3D12SerializeRootSignature(&Desc, D3D_ROOT_SIGNATURE_VERSION_1, Blob.Put(), Errors.Put()));
        ComRef<ID3D12RootSignature> Root;
        QRV_CHECK(Device->CreateRootSignature(0, Blob->GetBufferPointer(), Blob->GetBufferSize(),
                                              IID_ID3D12RootSignature, Root.PutVoid()));
        return Root;
    }

    void Begin()
    {
        QRV_CHECK(Allocator->Reset());
        QRV_CHECK(List->Reset(Allocator.Get(), nullptr));
    }

    void Submit()
    {
        QRV_CHECK(List->Close());
        ID3D12CommandList* Lists[] = {List.Get()};
        Queue->ExecuteCommandLists(1, Lists);
        QRV_CHECK(Queue->Signal(Fence.Get(), ++FenceValue));
        // Polling: vkd3d's timed event waits are not implemented.
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Fence->GetCompletedValue() < FenceValue) {
            if (std::chrono::steady_clock::now() > Deadline)
                throw std::runtime_error("GPU work did not finish within 60 s");
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    ComRef<ID3D12Device> Device;
    ComRef<ID3D12CommandQueue> Queue;
    ComRef<ID3D12CommandAllocator> Allocator;
    ComRef<ID3D12GraphicsCommandList> List;
    ComRef<ID3D12Fence> Fence;
    uint64_t FenceValue = 0;
};

DrawResult Vkd3dDevice::Draw(const DrawSetup& Setup)
{
    Frame F;
    Begin();
    const uint32_t W = Setup.Width, H = Setup.Height;

    // Root signature: t0.. table and four static samplers for the pixel shader, b0 and u0 for the vertex shader.
    std::vector<D3D12_ROOT_PARAMETER> Params;
    D3D12_DESCRIPTOR_RANGE Range{};
    Range.RangeType = D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
    Range.NumDescriptors = uint32_t(Setup.Textures.size());
    int TableIndex = -1, CbvIndex = -1, UavIndex = -1;
    if (!Setup.Textures.empty()) {
        D3D12_ROOT_PARAMETER P{};
        P.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        P.DescriptorTable = {1, &Range};
        P.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
        TableIndex = int(Params.size());
        Params.push_back(P);
    }
    if (!Setup.ConstantBuffer.empty()) {
        D3D12_ROOT_PARAMETER P{};
        P.ParameterType = D3D12_ROOT_PARAMETER_TYPE_CBV;
        P.ShaderVisibility = D3D12_SHADER_VISIBILITY_VERTEX;
        CbvIndex = int(Params.size());
        Params.push_back(P);
    }
    if (!Setup.StructuredBuffer.empty()) {
        D3D12_ROOT_PARAMETER P{};
        P.ParameterType = D3D12_ROOT_PARAMETER_TYPE_UAV;
        P.ShaderVisibility = D3D12_SHADER_VISIBILITY_VERTEX;
        UavIndex = int(Params.size());
        Params.push_back(P);
    }
    const D3D12_STATIC_SAMPLER_DESC Samplers[] = {
        StaticSampler(0, D3D12_FILTER_MIN_MAG_MIP_LINEAR, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_SHADER_VISIBILITY_PIXEL),
        StaticSampler(1, D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_SHADER_VISIBILITY_PIXEL),
        StaticSampler(2, D3D12_FILTER_MIN_MAG_MIP_LINEAR, D3D12_TEXTURE_ADDRESS_MODE_WRAP, D3D12_SHADER_VISIBILITY_PIXEL),
        StaticSampler(3, D3D12_FILTER_ANISOTROPIC, D3D12_TEXTURE_ADDRESS_MODE_WRAP, D3D12_SHADER_VISIBILITY_PIXEL)};
    D3D12_ROOT_SIGNATURE_DESC RootDesc{};
    RootDesc.NumParameters = uint32_t(Params.size());
    RootDesc.pParameters = Params.data();
    RootDesc.NumStaticSamplers = 4;
    RootDesc.pStaticSamplers = Samplers;
    RootDesc.Flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
    ComRef<ID3D12RootSignature> Root = RootSignature(RootDesc);

    std::vector<D3D12_INPUT_ELEMENT_DESC> Elements;
    for (const InputElement& E : Setup.Layout) {
        static const DXGI_FORMAT Formats[] = {DXGI_FORMAT_R32_UINT, DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32G32_FLOAT,
                                              DXGI_FORMAT_R32G32B32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT};
        Elements.push_back({E.Semantic, E.Index, Formats[E.Components], 0, E.Offset,
                            D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0});
    }
    D3D12_GRAPHICS_PIPELINE_STATE_DESC Pso{};
    Pso.pRootSignature = Root.Get();
    Pso.VS = {Setup.VertexShader.Data, Setup.VertexShader.Size};
    Pso.PS = {Setup.PixelShader.Data, Setup.PixelShader.Data ? Setup.PixelShader.Size : 0};
    Pso.BlendState.RenderTarget[0].RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    for (uint32_t I = 1; I < Setup.RenderTargets; ++I)
        Pso.BlendState.RenderTarget[I] = Pso.BlendState.RenderTarget[0];
    Pso.BlendState.IndependentBlendEnable = Setup.RenderTargets > 1;
    Pso.SampleMask = 0xffffffff;
    Pso.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    Pso.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
    Pso.RasterizerState.DepthClipEnable = TRUE;
    Pso.DepthStencilState.DepthEnable = Setup.DepthBuffer;
    Pso.DepthStencilState.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ALL;
    Pso.DepthStencilState.DepthFunc = D3D12_COMPARISON_FUNC_LESS;
    Pso.InputLayout = {Elements.data(), uint32_t(Elements.size())};
    Pso.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    Pso.NumRenderTargets = Setup.RenderTargets;
    for (uint32_t I = 0; I < Setup.RenderTargets; ++I)
        Pso.RTVFormats[I] = Rgba32;
    Pso.DSVFormat = Setup.DepthBuffer ? DXGI_FORMAT_D32_FLOAT : DXGI_FORMAT_UNKNOWN;
    Pso.SampleDesc.Count = 1;
    ComRef<ID3D12PipelineState> Pipeline;
    QRV_CHECK(Device->CreateGraphicsPipelineState(&Pso, IID_ID3D12PipelineState, Pipeline.PutVoid()));

    // Targets.
    ID3D12DescriptorHeap* Rtvs = Heap(F, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, std::max(1u, Setup.RenderTargets), false);
    const uint32_t RtvStep = Device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    std::vector<ID3D12Resource*> Targets;
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> RtvHandles;
    for (uint32_t I = 0; I < Setup.RenderTargets; ++I) {
        D3D12_CLEAR_VALUE Clear{};
        Clear.Format = Rgba32;
        std::memcpy(Clear.Color, &Setup.Clear, 16);
        Targets.push_back(Committed(F, D3D12_HEAP_TYPE_DEFAULT,
                                    TextureDesc(W, H, Rgba32, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET),
                                    D3D12_RESOURCE_STATE_RENDER_TARGET, &Clear));
        D3D12_CPU_DESCRIPTOR_HANDLE Handle = Rtvs->GetCPUDescriptorHandleForHeapStart();
        Handle.ptr += size_t(I) * RtvStep;
        Device->CreateRenderTargetView(Targets.back(), nullptr, Handle);
        List->ClearRenderTargetView(Handle, Clear.Color, 0, nullptr);
        RtvHandles.push_back(Handle);
    }
    ID3D12Resource* Depth = nullptr;
    D3D12_CPU_DESCRIPTOR_HANDLE DsvHandle{};
    if (Setup.DepthBuffer) {
        D3D12_CLEAR_VALUE Clear{};
        Clear.Format = DXGI_FORMAT_D32_FLOAT;
        Clear.DepthStencil.Depth = 1.0f;
        Depth = Committed(F, D3D12_HEAP_TYPE_DEFAULT,
                          TextureDesc(W, H, DXGI_FORMAT_D32_FLOAT, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL),
                          D3D12_RESOURCE_STATE_DEPTH_WRITE, &Clear);
        ID3D12DescriptorHeap* Dsvs = Heap(F, D3D12_DESCRIPTOR_HEAP_TYPE_DSV, 1, false);
        DsvHandle = Dsvs->GetCPUDescriptorHandleForHeapStart();
        Device->CreateDepthStencilView(Depth, nullptr, DsvHandle);
        List->ClearDepthStencilView(DsvHandle, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
    }

    // Inputs.
    List->SetGraphicsRootSignature(Root.Get());
    if (TableIndex >= 0) {
        ID3D12DescriptorHeap* Srvs =
            Heap(F, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, uint32_t(Setup.Textures.size()), true);
        const uint32_t Step = Device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
        std::vector<D3D12_RESOURCE_BARRIER> Barriers;
        for (size_t I = 0; I < Setup.Textures.size(); ++I) {
            ID3D12Resource* T = Texture(F, Setup.Textures[I], D3D12_RESOURCE_FLAG_NONE);
            D3D12_CPU_DESCRIPTOR_HANDLE Handle = Srvs->GetCPUDescriptorHandleForHeapStart();
            Handle.ptr += I * Step;
            Device->CreateShaderResourceView(T, nullptr, Handle);
            Barriers.push_back(Transition(T, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE));
        }
        List->ResourceBarrier(uint32_t(Barriers.size()), Barriers.data());
        ID3D12DescriptorHeap* Heaps[] = {Srvs};
        List->SetDescriptorHeaps(1, Heaps);
        List->SetGraphicsRootDescriptorTable(uint32_t(TableIndex), Srvs->GetGPUDescriptorHandleForHeapStart());
    }
    if (CbvIndex >= 0) {
        std::vector<float> Padded(Setup.ConstantBuffer);
        Padded.resize((Padded.size() + 63) / 64 * 64);
        List->SetGraphicsRootConstantBufferView(
            uint32_t(CbvIndex), UploadBuffer(F, Padded.data(), Padded.size() * 4)->GetGPUVirtualAddress());
    }
    if (UavIndex >= 0) {
        const size_t Size = Setup.StructuredBuffer.size() * 4;
        ID3D12Resource* Buffer = Committed(F, D3D12_HEAP_TYPE_DEFAULT,
                                           BufferDesc(Size, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS),
                                           D3D12_RESOURCE_STATE_COPY_DEST);
        List->CopyBufferRegion(Buffer, 0, UploadBuffer(F, Setup.StructuredBuffer.data(), Size), 0, Size);
        D3D12_RESOURCE_BARRIER B =
            Transition(Buffer, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
        List->ResourceBarrier(1, &B);
        List->SetGraphicsRootUnorderedAccessView(uint32_t(UavIndex), Buffer->GetGPUVirtualAddress());
    }
    if (!Setup.Vertices.empty()) {
        ID3D12Resource* Vertices = UploadBuffer(F, Setup.Vertices.data(), Setup.Vertices.size() * 4);
        D3D12_VERTEX_BUFFER_VIEW View{Vertices->GetGPUVirtualAddress(), uint32_t(Setup.Vertices.size() * 4),
                                      Setup.Stride};
        List->IASetVertexBuffers(0, 1, &View);
    }
    List->IASetPrimitiveTopology(Setup.Primitive == Topology::TriangleList ? D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST
                                                                           : D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    List->SetPipelineState(Pipeline.Get());
    D3D12_VIEWPORT Viewport{0, 0, float(W), float(H), 0, 1};
    D3D12_RECT Scissor{0, 0, LONG(W), LONG(H)};
    List->RSSetViewports(1, &Viewport);
    List->RSSetScissorRects(1, &Scissor);
    List->OMSetRenderTargets(Setup.RenderTargets, RtvHandles.data(), FALSE, Setup.DepthBuffer ? &DsvHandle : nullptr);
    List->DrawInstanced(Setup.VertexCount, Setup.InstanceCount, 0, 0);

    std::vector<ID3D12Resource*> Readbacks;
    for (ID3D12Resource* T : Targets) {
        D3D12_RESOURCE_BARRIER B = Transition(T, D3D12_RESOURCE_STATE_RENDER_TARGET, D3D12_RESOURCE_STATE_COPY_SOURCE);
        List->ResourceBarrier(1, &B);
        Readbacks.push_back(Readback(F, T, W, H, Rgba32, 16));
    }
    ID3D12Resource* DepthReadback = nullptr;
    if (Depth) {
        D3D12_RESOURCE_BARRIER B = Transition(Depth, D3D12_RESOURCE_STATE_DEPTH_WRITE, D3D12_RESOURCE_STATE_COPY_SOURCE);
        List->ResourceBarrier(1, &B);
        DepthReadback = Readback(F, Depth, W, H, DXGI_FORMAT_R32_FLOAT, 4);
    }
    Submit();

    DrawResult Result;
    for (ID3D12Resource* R : Readbacks) {
        Image I = Image::Filled(W, H, {});
        Read(R, W, H, 16, I.Texels.data());
        Result.Targets.push_back(std::move(I));
    }
    if (DepthReadback) {
        Result.Depth.resize(size_t(W) * H);
        Read(DepthReadback, W, H, 4, Result.Depth.data());
    }
    return Result;
}

Image Vkd3dDevice::Dispatch(ShaderBytecode Shader, const Image& Input, uint32_t OutWidth, uint32_t OutHeight, Float4 Fill,
                            uint32_t GroupsX, uint32_t GroupsY)
{
    Frame F;
    Begin();
    D3D12_DESCRIPTOR_RANGE Ranges[2]{};
    Ranges[0].RangeType = D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
    Ranges[0].NumDescriptors = 1;
    Ranges[1].RangeType = D3D12_DESCRIPTOR_RANGE_TYPE_UAV;
    Ranges[1].NumDescriptors = 1;
    D3D12_ROOT_PARAMETER Params[2]{};
    for (int I = 0; I < 2; ++I) {
        Params[I].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
        Params[I].DescriptorTable = {1, &Ranges[I]};
        Params[I].ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
    }
    const D3D12_STATIC_SAMPLER_DESC Sampler =
        StaticSampler(0, D3D12_FILTER_MIN_MAG_MIP_LINEAR, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_SHADER_VISIBILITY_ALL);
    D3D12_ROOT_SIGNATURE_DESC RootDesc{2, Params, 1, &Sampler, D3D12_ROOT_SIGNATURE_FLAG_NONE};
    ComRef<ID3D12RootSignature> Root = RootSignature(RootDesc);
    D3D12_COMPUTE_PIPELINE_STATE_DESC Pso{};
    Pso.pRootSignature = Root.Get();
    Pso.CS = {Shader.Data, Shader.Size};
    ComRef<ID3D12PipelineState> Pipeline;
    QRV_CHECK(Device->CreateComputePipelineState(&Pso, IID_ID3D12PipelineState, Pipeline.PutVoid()));

    ID3D12Resource* In = Texture(F, Input, D3D12_RESOURCE_FLAG_NONE);
    ID3D12Resource* Out = Texture(F, Image::Filled(OutWidth, OutHeight, Fill), D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
    D3D12_RESOURCE_BARRIER Barriers[] = {
        Transition(In, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE),
        Transition(Out, D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_STATE_UNORDERED_ACCESS)};
    List->ResourceBarrier(2, Barriers);
    ID3D12DescriptorHeap* Views = Heap(F, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 2, true);
    const uint32_t Step = Device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    D3D12_CPU_DESCRIPTOR_HANDLE Cpu = Views->GetCPUDescriptorHandleForHeapStart();
    Device->CreateShaderResourceView(In, nullptr, Cpu);
    Cpu.ptr += Step;
    Device->CreateUnorderedAccessView(Out, nullptr, nullptr, Cpu);
    ID3D12DescriptorHeap* Heaps[] = {Views};
    List->SetDescriptorHeaps(1, Heaps);
    List->SetComputeRootSignature(Root.Get());
    D3D12_GPU_DESCRIPTOR_HANDLE Gpu = Views->GetGPUDescriptorHandleForHeapStart();
    List->SetComputeRootDescriptorTable(0, Gpu);
    Gpu.ptr += Step;
    List->SetComputeRootDescriptorTable(1, Gpu);
    List->SetPipelineState(Pipeline.Get());
    List->Dispatch(GroupsX, GroupsY, 1);
    D3D12_RESOURCE_BARRIER Back = Transition(Out, D3D12_RESOURCE_STATE_UNORDERED_ACCESS, D3D12_RESOURCE_STATE_COPY_SOURCE);
    List->ResourceBarrier(1, &Back);
    ID3D12Resource* R = Readback(F, Out, OutWidth, OutHeight, Rgba32, 16);
    Submit();
    Image Result = Image::Filled(OutWidth, OutHeight, {});
    Read(R, OutWidth, OutHeight, 16, Result.Texels.data());
    return Result;
}

} // namespace

GpuDevice* SharedDevice(std::string& Why)
{
    static std::unique_ptr<Vkd3dDevice> Device;
    static std::string Failure;
    static bool Tried = false;
    if (!Tried) {
        Tried = true;
        // vkd3d wants a private runtime directory; ctest gives us none.
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            static char Template[] = "/tmp/qrv-xdg-XXXXXX";
            if (const char* Dir = mkdtemp(Template)) {
                setenv("XDG_RUNTIME_DIR", Dir, 1);
                std::atexit([] { std::filesystem::remove_all(Template); });
            }
        }
        auto Candidate = std::make_unique<Vkd3dDevice>();
        try {
            if (Candidate->Create(Failure))
                Device = std::move(Candidate);
        } catch (const std::exception& E) {
            Failure = E.what();
        }
    }
    Why = Failure;
    return Device.get();
}

} // namespace QRVNativeInternal::Testing
