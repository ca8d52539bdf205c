// static const float Offsets[9] = { 0.66293, 2.47904, 4.46232, 6.44568, 8.42917, 10.41281, 12.39664, 14.3807, 16.36501 };
// static const float Weights[9] = { 0.10855, 0.13135, 0.10406, 0.07216, 0.0438, 0.02328, 0.01083, 0.00441, 0.00157 };
// Texture2D<float3> g_texIn : register(t0);
// RWTexture2D<float3> g_texOut : register(u0);
// SamplerState linearClamp : register(s0);
// [numthreads(8, 8, 1)]
// void main(uint3 id : SV_DispatchThreadID) {
//     float w, h;
//     g_texIn.GetDimensions(w, h);
//     float2 uv = float2((2 * id.x + 0.5) / w, (id.y + 0.5) / h);
//     float2 step = float2(2 / w, 0);
//     float3 c = 0;
//     for (int i = 0; i < 9; ++i)
//         c += 2 * Weights[i] * g_texIn.SampleLevel(linearClamp, uv + Offsets[i] * step, 0);
//     g_texOut[id.xy] = c;
// }
// The loop is unrolled with 2 * weight folded into each constant (doubling is exact).
cs_5_0
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.binding linearClamp sampler s0
.binding g_texIn texture t0 flags=0x8
.binding g_texOut uav_rwtyped u0 flags=0x8
.stat
dcl_globalFlags refactoringAllowed
dcl_sampler s0, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_uav_typed_texture2d (float,float,float,float) u0
dcl_input vThreadID.xy
dcl_temps 5
dcl_thread_group 8, 8, 1
resinfo_indexable(texture2d)(float,float,float,float) r0.xy, l(0), t0.xyzw
utof r1.xy, vThreadID.xyxx
mad r1.x, r1.x, l(2.0), l(0.5)
add r1.y, r1.y, l(0.5)
div r1.xy, r1.xyxx, r0.xyxx
div r0.x, l(2.0), r0.x
mov r2.y, r1.y
mad r2.x, l(0.66293), r0.x, r1.x
sample_l_indexable(texture2d)(float,float,float,float) r4.xyz, r2.xyxx, t0.xyzw, s0, l(0.0)
mul r3.xyz, r4.xyzx, l(0.2171, 0.2171, 0.2171, 0)
mad r2.x, l(2.47904), r0.x, r1.x
sample_l_indexable(texture2d)(float,float,float,float) r4.xyz, r2.xyxx, t0.xyzw, s0, l(0.0)
mad r3.xyz, r4.xyzx, l(0.2627, 0.2627, 0.2627, 0), r3.xyzx
mad r2.x, l(4.46232), r0.x, r1.x
sample_l_indexable(texture2d)(float,float,float,float) r4.xyz, r2.xyxx, t0.xyzw, s0, l(0.0)
mad r3.xyz, r4.xyzx, l(0.20812, 0.20812, 0.20812, 0), r3.xyzx
mad r2.x, l(6.44568), r0.x, r1.x
sample_l_indexable(texture2d)(float,float,float,float) r4.xyz, r2.xyxx, t0.xyzw, s0, l(0.0)
mad r3.xyz, r4.xyzx, l(0.14432, 0.14432, 0.14432, 0), r3.xyzx
mad r2.x, l(8.42917), r0.x, r1.x
sample_l_indexable(texture2d)(float,float,float,float) r4.xyz, r2.xyxx, t0.xyzw, s0, l(0.0)
mad r3.xyz, r4.xyzx, l(0.0876, 0.0876, 0.0876, 0), r3.xyzx
mad r2.x, l(10.41281), r0.x, r1.x
sample_l_indexable(texture2d)(float,float,float,float) r4.xyz, r2.xyxx, t0.xyzw, s0, l(0.0)
mad r3.xyz, r4.xyzx, l(0.04656, 0.04656, 0.04656, 0), r3.xyzx
mad r2.x, l(12.39664), r0.x, r1.x
sample_l_indexable(texture2d)(float,float,float,float) r4.xyz, r2.xyxx, t0.xyzw, s0, l(0.0)
mad r3.xyz, r4.xyzx, l(0.02166, 0.02166, 0.02166, 0), r3.xyzx
mad r2.x, l(14.3807), r0.x, r1.x
sample_l_indexable(texture2d)(float,float,float,float) r4.xyz, r2.xyxx, t0.xyzw, s0, l(0.0)
mad r3.xyz, r4.xyzx, l(0.00882, 0.00882, 0.00882, 0), r3.xyzx
mad r2.x, l(16.36501), r0.x, r1.x
sample_l_indexable(texture2d)(float,float,float,float) r4.xyz, r2.xyxx, t0.xyzw, s0, l(0.0)
mad r3.xyz, r4.xyzx, l(0.00314, 0.00314, 0.00314, 0), r3.xyzx
store_uav_typed u0.xyzw, vThreadID.xyyy, r3.xyzx
ret
