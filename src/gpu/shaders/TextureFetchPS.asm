// Texture2D<float4> g_tex0 : register(t0); ... Texture2D<float4> g_tex7 : register(t7);
// SamplerState linearClamp : register(s0), pointClamp : register(s1), linearWrap : register(s2), aniso : register(s3);
// float4 main(float4 Pos : SV_POSITION, float4 c : COLOR0, float2 t[8] : TEXCOORD0) : SV_TARGET0 {
//     float4 a0 = g_tex0.Sample(linearClamp, t[0]), a1 = g_tex1.Sample(linearClamp, t[1]);
//     float4 a2 = g_tex2.Sample(linearWrap, t[2]),  a3 = g_tex3.Sample(pointClamp, t[3]);
//     float4 a4 = g_tex4.Sample(pointClamp, t[4]),  a5 = g_tex5.Sample(linearWrap, t[5]);
//     float4 a6 = g_tex6.Sample(linearWrap, t[6]),  a7 = g_tex7.Sample(aniso, t[7]);
//     float4 m0123 = lerp(lerp(a0, a1, c.x), lerp(a2, a3, c.x), c.y);
//     float4 m4567 = lerp(lerp(a4, a5, c.x), lerp(a6, a7, c.x), c.y);
//     float4 r = lerp(m0123, m4567, c.z);
//     return float4(r.rgb, r.a * c.a);
// }
// lerp(a, b, t) is (b - a) * t + a.
ps_5_0
.input SV_POSITION 0 v0 xyzw float position
.input COLOR 0 v1 xyzw float none
.input TEXCOORD 0 v2 xy float none
.input TEXCOORD 1 v3 xy float none
.input TEXCOORD 2 v4 xy float none
.input TEXCOORD 3 v5 xy float none
.input TEXCOORD 4 v6 xy float none
.input TEXCOORD 5 v7 xy float none
.input TEXCOORD 6 v8 xy float none
.input TEXCOORD 7 v9 xy float none
.output SV_TARGET 0 o0 xyzw float none
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.binding linearClamp sampler s0
.binding pointClamp sampler s1
.binding linearWrap sampler s2
.binding aniso sampler s3
.binding g_tex0 texture t0
.binding g_tex1 texture t1
.binding g_tex2 texture t2
.binding g_tex3 texture t3
.binding g_tex4 texture t4
.binding g_tex5 texture t5
.binding g_tex6 texture t6
.binding g_tex7 texture t7
.stat
dcl_globalFlags refactoringAllowed
dcl_sampler s0, mode_default
dcl_sampler s1, mode_default
dcl_sampler s2, mode_default
dcl_sampler s3, mode_default
dcl_resource_texture2d (float,float,float,float) t0
dcl_resource_texture2d (float,float,float,float) t1
dcl_resource_texture2d (float,float,float,float) t2
dcl_resource_texture2d (float,float,float,float) t3
dcl_resource_texture2d (float,float,float,float) t4
dcl_resource_texture2d (float,float,float,float) t5
dcl_resource_texture2d (float,float,float,float) t6
dcl_resource_texture2d (float,float,float,float) t7
dcl_input_ps linear v1.xyzw
dcl_input_ps linear v2.xy
dcl_input_ps linear v3.xy
dcl_input_ps linear v4.xy
dcl_input_ps linear v5.xy
dcl_input_ps linear v6.xy
dcl_input_ps linear v7.xy
dcl_input_ps linear v8.xy
dcl_input_ps linear v9.xy
dcl_output o0.xyzw
dcl_temps 4
sample_indexable(texture2d)(float,float,float,float) r0.xyzw, v2.xyxx, t0.xyzw, s0
sample_indexable(texture2d)(float,float,float,float) r1.xyzw, v3.xyxx, t1.xyzw, s0
add r1.xyzw, r1.xyzw, -r0.xyzw
mad r0.xyzw, r1.xyzw, v1.xxxx, r0.xyzw
sample_indexable(texture2d)(float,float,float,float) r1.xyzw, v4.xyxx, t2.xyzw, s2
sample_indexable(texture2d)(float,float,float,float) r2.xyzw, v5.xyxx, t3.xyzw, s1
add r2.xyzw, r2.xyzw, -r1.xyzw
mad r1.xyzw, r2.xyzw, v1.xxxx, r1.xyzw
add r1.xyzw, r1.xyzw, -r0.xyzw
mad r0.xyzw, r1.xyzw, v1.yyyy, r0.xyzw
sample_indexable(texture2d)(float,float,float,float) r1.xyzw, v6.xyxx, t4.xyzw, s1
sample_indexable(texture2d)(float,float,float,float) r2.xyzw, v7.xyxx, t5.xyzw, s2
add r2.xyzw, r2.xyzw, -r1.xyzw
mad r1.xyzw, r2.xyzw, v1.xxxx, r1.xyzw
sample_indexable(texture2d)(float,float,float,float) r2.xyzw, v8.xyxx, t6.xyzw, s2
sample_indexable(texture2d)(float,float,float,float) r3.xyzw, v9.xyxx, t7.xyzw, s3
add r3.xyzw, r3.xyzw, -r2.xyzw
mad r2.xyzw, r3.xyzw, v1.xxxx, r2.xyzw
add r2.xyzw, r2.xyzw, -r1.xyzw
mad r1.xyzw, r2.xyzw, v1.yyyy, r1.xyzw
add r1.xyzw, r1.xyzw, -r0.xyzw
mad r0.xyzw, r1.xyzw, v1.zzzz, r0.xyzw
mov o0.xyz, r0.xyzx
mul o0.w, r0.w, v1.w
ret
